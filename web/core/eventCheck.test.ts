// Numbers that are not finite, planted in every number of one well-formed
// event of each type: a backend writing 1e999 gives Infinity once parsed, and
// no such value may reach the store. The numbers are found by walking the
// samples, so a number field added to a record is covered as soon as the
// samples (which the compiler makes complete) carry it; fields the page keeps
// without reading them are covered by cases of their own.

import { afterEach, describe, expect, it, vi } from "vitest";
import { defaultEconomySettings } from "./economy";
import { backendEventTypes } from "./eventCheck";
import type { BackendEventType, EventOf } from "./events";
import type { RosterEntry } from "./records";
import { builtInRoles } from "./roles";
import { createAppStore } from "./store";
import { makeAgent, makeApproval, makeFloor, makeTask, makeVisitor, nonFinitePaths, ts } from "./testFixtures";

const floor = makeFloor({ id: "f1", level: 2, logo: "data:image/png;base64,AAAA" });
const agent = makeAgent({ id: "a1", floorId: "f1", deskIndex: 2, costUsd: 1.5, tokensIn: 10, tokensOut: 20, urgent: true });
const entry = { id: "e1", ts, account: "f1", kind: "adjust", amount: 40, taskId: "t1", agentId: "a1", note: "" };
const quota = { status: "warning" as const, utilization: 85, window: "five_hour", resetsAt: ts };
const rosterEntry: RosterEntry = {
  id: "r1",
  floorId: "f1",
  name: "Rita",
  role: "qa",
  description: "",
  systemPrompt: "",
  model: agent.model,
  permissions: agent.permissions,
  look: agent.look,
  agentId: "a1",
  sourceFile: "a.md",
  createdAt: ts,
};

const samples: { [T in BackendEventType]: EventOf<T> } = {
  snapshot: {
    type: "snapshot",
    ts,
    snapshot: {
      floors: [floor],
      agents: [agent],
      messages: [{ id: "m1", agentId: "a1", role: "agent", text: "hola", ts }],
      approvals: [makeApproval({ id: "p1", agentId: "a1" })],
      tasks: [makeTask({ id: "t1", floorId: "f1", size: "M" })],
      visitors: [makeVisitor({ id: "v1" })],
      auth: "plan",
      quota,
      economy: { settings: defaultEconomySettings, balances: { f1: 1000, building: -20 }, month: [entry] },
      roles: [builtInRoles.qa],
      roster: [rosterEntry],
      setup: { done: true, baseDir: "C:\\dev", ownerName: "Ana", companyName: "Acme" },
      checkpoints: { a1: ts },
    },
  },
  "floor.created": { type: "floor.created", ts, floor },
  "floor.updated": { type: "floor.updated", ts, floor },
  "floor.archived": { type: "floor.archived", ts, floorId: "f1" },
  "agent.created": { type: "agent.created", ts, agent },
  "agent.updated": { type: "agent.updated", ts, agent },
  "agent.state": { type: "agent.state", ts, agentId: "a1", state: "working", detail: "x" },
  "agent.message": { type: "agent.message", ts, id: "m2", agentId: "a1", role: "user", text: "x" },
  "agent.stream": { type: "agent.stream", ts, agentId: "a1", text: "x" },
  "agent.tool": { type: "agent.tool", ts, agentId: "a1", tool: "read", summary: "x" },
  "agent.approval.requested": { type: "agent.approval.requested", ts, approvalId: "p2", agentId: "a1", kind: "command", description: "x", payload: { command: "ls" } },
  "agent.approval.resolved": { type: "agent.approval.resolved", ts, approvalId: "p1", approved: true },
  "agent.handoff": { type: "agent.handoff", ts, fromId: "a1", toId: "a2", summary: "x" },
  "agent.moved": { type: "agent.moved", ts, agentId: "a1", floorId: "f1", deskIndex: 3 },
  "agent.paused": { type: "agent.paused", ts, agentId: "a1" },
  "agent.resumed": { type: "agent.resumed", ts, agentId: "a1" },
  "agent.retired": { type: "agent.retired", ts, agentId: "a1" },
  "agent.cost": { type: "agent.cost", ts, agentId: "a1", tokensIn: 5, tokensOut: 6, usd: 0.25 },
  "agent.checkpoint": { type: "agent.checkpoint", ts, agentId: "a1", at: ts },
  "task.created": { type: "task.created", ts, task: makeTask({ id: "t2", floorId: "f1" }) },
  "task.updated": { type: "task.updated", ts, task: makeTask({ id: "t2", floorId: "f1" }) },
  "visitor.seen": { type: "visitor.seen", ts, visitor: makeVisitor({ id: "v1" }), tool: { tool: "read", summary: "x" } },
  "visitor.gone": { type: "visitor.gone", ts, visitorId: "v1" },
  "plan.quota": { type: "plan.quota", ts, quota },
  "economy.entry": { type: "economy.entry", ts, entry },
  "economy.settings": { type: "economy.settings", ts, settings: defaultEconomySettings },
  "role.updated": { type: "role.updated", ts, role: builtInRoles.developer },
  "roster.updated": { type: "roster.updated", ts, entry: rosterEntry },
  "setup.updated": { type: "setup.updated", ts, setup: { done: true, baseDir: "", ownerName: "", companyName: "" } },
  "auth.updated": { type: "auth.updated", ts, auth: "api" },
  "claude.login": { type: "claude.login", ts, login: { state: "waiting", url: "https://example.com" } },
  notice: { type: "notice", ts, text: "x" },
};

type Path = readonly (string | number)[];

/** The path of every number inside a value. */
function numberPaths(value: unknown, path: Path = []): Path[] {
  if (typeof value === "number") return [path];
  if (typeof value !== "object" || value === null) return [];
  return Object.entries(value).flatMap(([key, inner]) => numberPaths(inner, [...path, Array.isArray(value) ? Number(key) : key]));
}

/** A deep copy of `value` with `replacement` at `path`. */
function planted(value: unknown, path: Path, replacement: unknown): unknown {
  if (path.length === 0) return replacement;
  const copy = (Array.isArray(value) ? [...value] : { ...(value as object) }) as Record<string | number, unknown>;
  copy[path[0]] = planted(copy[path[0]], path.slice(1), replacement);
  return copy;
}

const notFinite: [string, number][] = [
  ["1e999", JSON.parse("1e999") as number],
  ["-1e999", JSON.parse("-1e999") as number],
  ["NaN", Number.NaN],
];

const cases = backendEventTypes.flatMap((type) =>
  numberPaths(samples[type]).flatMap((path) =>
    notFinite.map(([name, value]) => [`${type} ${path.join(".")} = ${name}`, planted(samples[type], path, value)] as const),
  ),
);

afterEach(() => vi.restoreAllMocks());

describe("numbers that are not finite", () => {
  it("are planted in every number field the samples carry", () => {
    expect(backendEventTypes.every((type) => samples[type].type === type)).toBe(true);
    const fields = new Set(cases.map(([name]) => name.replace(/ = .*$/, "").replace(/\.\d+\./g, ".")));
    for (const field of ["floor.created floor.level", "agent.cost usd", "agent.moved deskIndex", "plan.quota quota.utilization", "economy.settings settings.salary.developer", "snapshot snapshot.economy.balances.f1"]) {
      expect(fields).toContain(field);
    }
  });

  it.each(cases)("%s: refused with a warning, nothing of it in the store", (_name, value) => {
    const store = createAppStore({ enabled: false, volume: 0.5, ambient: true });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    store.getState().applyEvent(value);
    expect(warn).toHaveBeenCalled();
    expect(nonFinitePaths(store.getState())).toEqual([]);
  });

  it.each([
    ["a field the page does not read", planted(samples["floor.created"], ["floor", "extra"], Infinity)],
    ["deep inside such a field", planted(samples["agent.updated"], ["agent", "extra"], { list: [1, { n: -Infinity }] })],
    ["an approval's payload", planted(samples["agent.approval.requested"], ["payload", "count"], Infinity)],
    ["a floor's project", planted(samples["floor.updated"], ["floor", "project"], { docs: Infinity })],
  ])("in %s: refused too", (_name, value) => {
    const store = createAppStore({ enabled: false, volume: 0.5, ambient: true });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    store.getState().applyEvent(value);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(nonFinitePaths(store.getState())).toEqual([]);
  });

  it("leave the rest of a snapshot in place", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const store = createAppStore({ enabled: false, volume: 0.5, ambient: true });
    store.getState().applyEvent(planted(samples.snapshot, ["snapshot", "agents", 0, "costUsd"], Infinity));
    expect(Object.keys(store.getState().floors)).toEqual(["f1"]);
    expect(store.getState().agents).toEqual({});
  });
});
