// Random and malformed events against the store, from a fixed seed so a
// failure replays exactly: whatever arrives, applying it never throws, and the
// store holds only well-formed records under their own ids, with no number
// anywhere that is not finite, and every floor drawn in a colour the views
// can draw.

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defaultEconomySettings } from "./economy";
import { backendEventTypes, wellFormed } from "./eventCheck";
import { isShowableColor, shownFloorColor } from "./floorColor";
import type { AppState } from "./store";
import { createAppStore } from "./store";
import { builtInRoleList } from "./roles";
import { seededRandom, type RandomSource } from "./sim/random";
import { makeAgent, makeApproval, makeFloor, makeTask, makeVisitor, nonFinitePaths, ts } from "./testFixtures";

type Loose = Record<string, unknown>;

const inheritedNames = ["constructor", "toString", "__proto__", "valueOf", "hasOwnProperty", "isPrototypeOf"];
const ids = ["a1", "a2", "f1", "f2", "p1", "t1", "v1", "building", "", ...inheritedNames];
const oversized = "ñ".repeat(300_000);
const junkValues: unknown[] = [
  null,
  undefined,
  Number.NaN,
  Number.POSITIVE_INFINITY,
  Number.NEGATIVE_INFINITY,
  JSON.parse("1e999"),
  1e300,
  -0,
  3.5,
  -1,
  7,
  "5",
  true,
  [],
  {},
  [1, "x"],
  oversized,
  "constructor",
];

class Draw {
  constructor(private readonly random: RandomSource) {}
  chance = (p: number) => this.random() < p;
  int = (low: number, high: number) => low + Math.floor(this.random() * (high - low + 1));
  pick = <T>(list: readonly T[]): T => list[Math.min(list.length - 1, Math.floor(this.random() * list.length))];
  id = () => this.pick(ids);
  text = () => (this.chance(0.05) ? oversized : this.chance(0.3) ? this.id() : `texto ${this.int(0, 999)}`);
  junk = () => this.pick(junkValues);

  /** Now and then a field replaced by junk or left out. */
  maybeBreak<T extends object>(value: T, p = 0.15): T {
    if (!this.chance(p)) return value;
    const broken: Loose = { ...(value as Loose) };
    const keys = Object.keys(broken);
    const key = keys.length > 0 ? this.pick(keys) : "id";
    if (this.chance(0.3)) delete broken[key];
    else broken[key] = this.junk();
    return broken as T;
  }
}

function records(d: Draw) {
  const state = () => d.pick(["idle", "working", "thinking", "waiting-approval", "talking", "paused", "error"] as const);
  return {
    floor: () =>
      makeFloor({
        id: d.id(),
        name: d.text(),
        color: d.pick(["#1D9E75", "#7f77dd", "#12345", "red", "", " #D85A30", "#GGGGGG"]),
        level: d.chance(0.1) ? (d.junk() as number) : d.int(-2, 30),
        status: d.pick(["active", "archived"] as const),
      }),
    agent: () =>
      makeAgent({
        id: d.id(),
        floorId: d.id(),
        name: d.text(),
        state: state(),
        deskIndex: d.int(-1, 7),
        status: d.pick(["active", "paused", "retired"] as const),
        ...(d.chance(0.2) ? { currentTaskId: d.id() } : {}),
      }),
    task: () =>
      makeTask({
        id: d.id(),
        floorId: d.id(),
        ...(d.chance(0.7) ? { agentId: d.id() } : {}),
        title: d.text(),
        status: d.pick(["todo", "doing", "waiting", "interrupted", "done", "cancelled"] as const),
      }),
    approval: () => makeApproval({ id: d.id(), agentId: d.id(), description: d.text() }),
    message: () => ({ id: d.id(), agentId: d.id(), role: d.pick(["agent", "user"] as const), text: d.text(), ts }),
    visitor: () => makeVisitor({ id: d.id(), ...(d.chance(0.5) ? { floorId: d.id() } : {}) }),
    role: () => ({ ...d.pick(builtInRoleList), key: d.id(), prompt: "", label: d.text() }),
    rosterEntry: () => ({ ...makeAgent({ id: d.id(), floorId: d.id() }), description: "", agentId: d.id() }),
    entry: () => ({
      id: d.id(),
      ts: d.chance(0.8) ? ts : "2025-01-01T00:00:00.000Z",
      account: d.id(),
      kind: "adjust",
      amount: d.chance(0.1) ? d.junk() : d.chance(0.05) ? Number.MAX_SAFE_INTEGER : d.int(-5000, 5000),
      note: d.text(),
    }),
  };
}

function randomEvent(d: Draw, make: ReturnType<typeof records>): unknown {
  const type = d.chance(0.03) ? "agent.exploded" : d.pick(backendEventTypes);
  const list = <T>(one: () => T) => {
    const items: unknown[] = Array.from({ length: d.int(0, 4) }, () => one());
    // Snapshots mostly carry one bad record among good ones.
    if (d.chance(0.4)) items.splice(d.int(0, items.length), 0, d.maybeBreak(one() as object, 1));
    return items;
  };
  const fields: Loose = { type, ts };
  switch (type) {
    case "snapshot":
      fields.snapshot = d.maybeBreak(
        {
          floors: list(make.floor),
          agents: list(make.agent),
          messages: list(make.message),
          approvals: list(make.approval),
          tasks: list(make.task),
          visitors: list(make.visitor),
          roles: list(make.role),
          roster: list(make.rosterEntry),
          economy: d.maybeBreak({
            settings: defaultEconomySettings,
            balances: Object.fromEntries(Array.from({ length: d.int(0, 3) }, () => [d.id(), d.chance(0.2) ? d.junk() : d.int(-100, 100)])),
            month: list(make.entry),
          }),
          checkpoints: { [d.id()]: d.chance(0.8) ? ts : d.junk() },
          setup: { done: d.chance(0.9), companyName: d.text() },
        },
        0.05,
      );
      break;
    case "floor.created":
    case "floor.updated":
      fields.floor = make.floor();
      break;
    case "agent.created":
    case "agent.updated":
      fields.agent = make.agent();
      break;
    case "task.created":
    case "task.updated":
      fields.task = make.task();
      break;
    case "visitor.seen":
      fields.visitor = make.visitor();
      if (d.chance(0.5)) fields.tool = { tool: d.text(), summary: d.text() };
      break;
    case "economy.entry":
      fields.entry = make.entry();
      break;
    case "economy.settings":
      fields.settings = d.maybeBreak({ ...defaultEconomySettings }, 0.3);
      break;
    case "role.updated":
      fields.role = make.role();
      break;
    case "roster.updated":
      fields.entry = make.rosterEntry();
      break;
    case "agent.approval.requested":
      Object.assign(fields, { approvalId: d.id(), agentId: d.id(), description: d.text(), payload: d.chance(0.5) ? { command: d.text() } : null });
      break;
    case "agent.approval.resolved":
      Object.assign(fields, { approvalId: d.id(), approved: d.chance(0.5) });
      break;
    case "agent.handoff":
      Object.assign(fields, { fromId: d.id(), toId: d.id(), summary: d.text() });
      break;
    case "agent.moved":
      Object.assign(fields, { agentId: d.id(), floorId: d.id(), deskIndex: d.chance(0.2) ? d.junk() : d.int(-1, 7) });
      break;
    case "agent.cost":
      Object.assign(fields, { agentId: d.id(), tokensIn: d.int(0, 1e6), tokensOut: d.int(0, 1e6), usd: d.chance(0.2) ? d.junk() : 1.5 });
      break;
    default:
      Object.assign(fields, {
        agentId: d.id(),
        floorId: d.id(),
        visitorId: d.id(),
        state: d.pick(["idle", "working", "dancing"]),
        detail: d.text(),
        text: d.text(),
        tool: d.text(),
        summary: d.text(),
        role: d.pick(["agent", "user", "robot"]),
        at: ts,
        quota: { status: d.pick(["ok", "warning", "limit", "full"]), utilization: d.int(0, 100) },
        setup: { done: d.chance(0.5), companyName: d.text() },
        auth: d.pick(["plan", "api", "gratis"]),
        login: { state: d.pick(["waiting", "done", "failed"]) },
        id: d.chance(0.5) ? d.id() : undefined,
      });
  }
  return d.maybeBreak(fields, 0.1);
}

const keyedBy = {
  floors: wellFormed.floor,
  agents: wellFormed.agent,
  approvals: wellFormed.approval,
  tasks: wellFormed.task,
  visitors: wellFormed.visitor,
  roster: wellFormed.rosterEntry,
} as const;

/** What is wrong with the state, or null. */
function stateProblem(state: AppState): string | null {
  for (const [field, check] of Object.entries(keyedBy)) {
    const map = state[field as keyof typeof keyedBy] as Record<string, unknown>;
    if (Object.getPrototypeOf(map) !== null) return `${field} inherits keys`;
    for (const [key, record] of Object.entries(map)) {
      if (!check(record)) return `${field}[${key}] is malformed`;
      if ((record as { id: string }).id !== key) return `${field}[${key}] holds a record of another id`;
    }
  }
  for (const [key, role] of Object.entries(state.roles)) {
    if (!wellFormed.role(role) || role.key !== key) return `roles[${key}] is malformed`;
  }
  for (const message of state.messages) if (!wellFormed.message(message)) return "a malformed message";
  for (const field of ["toolFlash", "streaming", "visitorLog", "arriving", "visiting", "checkpoints"] as const) {
    if (Object.getPrototypeOf(state[field]) !== null) return `${field} inherits keys`;
  }
  for (const desk of Object.values(state.visiting)) if (!Number.isInteger(desk) || desk < 0 || desk > 5) return "a visit to no desk";
  for (const text of Object.values(state.streaming)) if (typeof text !== "string") return "streamed text that is not text";
  if (state.economy) {
    if (!wellFormed.economySettings(state.economy.settings)) return "malformed economy settings";
    for (const [account, balance] of Object.entries(state.economy.balances)) {
      if (typeof balance !== "number" || !Number.isFinite(balance)) return `balance of ${account} is ${String(balance)}`;
    }
    for (const entry of state.economy.month) if (!wellFormed.economyEntry(entry)) return "a malformed entry of the month";
  }
  if (!Number.isFinite(state.elevatorLevel)) return "elevator level is not a number";
  const notFinite = nonFinitePaths(state);
  if (notFinite.length > 0) return `numbers that are not finite at ${notFinite.join(", ")}`;
  for (const floor of Object.values(state.floors)) {
    if (!isShowableColor(shownFloorColor(floor))) return `floors[${floor.id}] is drawn in ${floor.color}`;
  }
  return null;
}

beforeEach(() => {
  vi.useFakeTimers({ now: new Date(ts) });
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("the store under random and malformed events", () => {
  it.each([1, 2, 3])("seed %i: never throws and holds only well-formed records", (seed) => {
    const d = new Draw(seededRandom(seed));
    const make = records(d);
    const store = createAppStore({ enabled: false, volume: 0.5, ambient: true });
    for (let n = 0; n < 1500; n++) {
      const event = randomEvent(d, make);
      try {
        store.getState().applyEvent(event);
        if (d.chance(0.05)) store.getState().selectAgent(d.id());
        if (d.chance(0.05)) store.getState().markArrived(d.id());
        if (d.chance(0.05)) store.getState().clearVisit(d.id());
      } catch (error) {
        throw new Error(`event ${n} threw: ${String(error)}`, { cause: error });
      }
      const problem = stateProblem(store.getState());
      if (problem !== null) expect.fail(`after event ${n} (${String((event as Loose)?.type)}): ${problem}`);
    }
    // The run reached the interesting states, not only rejections.
    const state = store.getState();
    expect(Object.keys(state.agents).length + Object.keys(state.tasks).length).toBeGreaterThan(0);
    expect(state.economy).not.toBeNull();
  });
});
