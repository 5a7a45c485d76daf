import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendEvent } from "../events";
import type { StoreData } from "../state";
import { initialStoreData } from "../state";
import { reduceEvent } from "../reducer";
import { defaultSoundSettings } from "../../bridge/soundSettings";
import { pick, seededRandom } from "./random";
import { stateDetailTexts } from "./scripts";
import { harness, testStart } from "./testing";

// Ten simulated minutes of the 36-agent test world, once left alone and once
// with a restless user, with every event fed through the store's reducer.

const tenMinutes = 10 * 60_000;

beforeEach(() => {
  vi.useFakeTimers({ now: testStart });
});
afterEach(() => {
  vi.useRealTimers();
});

const seconds = (event: BackendEvent) => Date.parse(event.ts) / 1000;

function applyAll(state: StoreData, events: readonly BackendEvent[]): StoreData {
  let next = state;
  for (const event of events) next = { ...next, ...reduceEvent(next, event) };
  return next;
}

/** Every event that belongs to one agent's life, approvals resolved included. */
function eventsByAgent(events: readonly BackendEvent[]): Map<string, BackendEvent[]> {
  const owner = new Map<string, string>();
  const byAgent = new Map<string, BackendEvent[]>();
  const add = (agentId: string, event: BackendEvent) => byAgent.set(agentId, [...(byAgent.get(agentId) ?? []), event]);
  for (const event of events) {
    if (event.type === "agent.approval.requested") owner.set(event.approvalId, event.agentId);
    if (event.type === "agent.approval.resolved") {
      const agentId = owner.get(event.approvalId);
      if (agentId) add(agentId, event);
    } else if ("agentId" in event && typeof event.agentId === "string") add(event.agentId, event);
  }
  return byAgent;
}

const isStep = (event: BackendEvent) =>
  event.type === "agent.state" ||
  event.type === "agent.approval.requested" ||
  event.type === "agent.paused" ||
  event.type === "agent.resumed" ||
  event.type === "agent.approval.resolved";

function deskClashes(state: StoreData): string[] {
  const seen = new Map<string, string>();
  const clashes: string[] = [];
  for (const agent of Object.values(state.agents)) {
    if (agent.status === "retired") continue;
    const desk = `${agent.floorId}#${agent.deskIndex}`;
    if (seen.has(desk) || agent.deskIndex < 0 || agent.deskIndex > 5) clashes.push(`${agent.id} on ${desk}`);
    seen.set(desk, agent.id);
  }
  return clashes;
}

describe("ten minutes of the perf world", () => {
  it("left alone: well-formed events, requests granted at the next step, tools inside their step", { timeout: 60_000 }, () => {
    const h = harness({ perf: true, seed: 36 });
    h.sim.start();
    vi.advanceTimersByTime(tenMinutes);
    const beforeStop = h.all.length;
    h.sim.stop();
    expect(vi.getTimerCount()).toBe(0);
    const afterStop = h.all.length;
    expect(new Set(h.all.map((e) => e.type))).toEqual(
      new Set([
        "floor.created",
        "economy.settings",
        "role.updated",
        "economy.entry",
        "agent.created",
        "agent.state",
        "agent.tool",
        "agent.message",
        "agent.approval.requested",
        "agent.approval.resolved",
        "agent.paused",
        "agent.resumed",
        "task.created",
        "task.updated",
        "agent.handoff",
      ]),
    );

    const state = applyAll(initialStoreData(defaultSoundSettings), h.all);
    expect(Object.keys(state.agents)).toHaveLength(36);
    expect(Object.values(state.approvals).filter((a) => a.status === "pending")).toEqual([]);
    expect(deskClashes(state)).toEqual([]);

    let requests = 0;
    let tools = 0;
    for (const [agentId, life] of eventsByAgent(h.all.slice(0, beforeStop))) {
      life.forEach((event, i) => {
        if (event.type === "agent.approval.requested") {
          const next = life[i + 1];
          if (!next) return; // still pending at the end: denied by the stop
          requests++;
          expect(next, `${agentId} after its request`).toMatchObject({
            type: "agent.approval.resolved",
            approvalId: event.approvalId,
            approved: true,
          });
          const wait = seconds(next) - seconds(event);
          expect(wait).toBeGreaterThanOrEqual(10);
          expect(wait).toBeLessThan(14);
          expect(life[i + 2]?.type).not.toBe("agent.approval.requested");
        }
        if (event.type === "agent.tool") {
          tools++;
          const stepAt = life.slice(0, i).findLastIndex(isStep);
          const step = life[stepAt];
          expect(step.type === "agent.state" && step.state === "working").toBe(true);
          expect(stateDetailTexts.working as readonly string[]).toContain(step.type === "agent.state" && step.detail);
          expect(seconds(event) - seconds(step)).toBeGreaterThanOrEqual(1.5);
          const nextStep = life.slice(i + 1).find(isStep);
          if (nextStep) expect(seconds(nextStep) - seconds(event)).toBeGreaterThanOrEqual(1);
        }
      });
    }
    expect(requests).toBeGreaterThan(20);
    expect(tools).toBeGreaterThan(100);

    vi.advanceTimersByTime(tenMinutes);
    expect(h.all).toHaveLength(afterStop);
  });

  it("with a restless user: no exception, no desk shared, retired agents stay retired, nothing pending after the stop", { timeout: 60_000 }, () => {
    const h = harness({ perf: true, seed: 99 });
    const user = seededRandom(5);
    h.sim.start();
    let state = applyAll(initialStoreData(defaultSoundSettings), h.all);
    let applied = h.all.length;
    const catchUp = () => {
      state = applyAll(state, h.all.slice(applied));
      applied = h.all.length;
    };

    for (let elapsed = 0; elapsed < tenMinutes; elapsed += 2000) {
      vi.advanceTimersByTime(2000);
      catchUp();
      const agents = Object.values(state.agents);
      const agent = pick(user, agents);
      const floors = Object.values(state.floors).filter((f) => f.status === "active");
      const floor = pick(user, floors.length > 0 ? floors : Object.values(state.floors));
      const pending = Object.values(state.approvals).filter((a) => a.status === "pending");
      const tasks = Object.values(state.tasks);
      const roster = Object.values(state.roster);
      const actions = [
        () => h.sim.sendMessage(agent.id, "¿cómo va eso?"),
        () => h.sim.pauseAgent(agent.id),
        () => h.sim.resumeAgent(agent.id),
        () => h.sim.interruptAgent(agent.id),
        () => pending.length > 0 && h.sim.resolveApproval(pick(user, pending).id, user() < 0.5),
        () => h.sim.createTask({ floorId: floor.id, title: "Tarea de prueba", description: "", agentId: agent.id }),
        () => tasks.length > 0 && h.sim.startTask(pick(user, tasks).id),
        () =>
          tasks.length > 0 &&
          h.sim.updateTask(pick(user, tasks).id, { status: pick(user, ["todo", "done", "interrupted", "waiting"] as const) }),
        () => h.sim.moveAgent(agent.id, floor.id),
        () => h.sim.releaseAgent(agent.id),
        () => h.sim.retireAgent(agent.id),
        () => roster.length > 0 && h.sim.hireAgent(pick(user, roster).id),
        () => h.sim.updateAgent(agent.id, { urgent: user() < 0.5 }),
        () => user() < 0.1 && h.sim.archiveFloor(floor.id),
        () => h.sim.createFloor({ name: `Piso ${elapsed}`, color: "#378ADD", rootPath: `C:\\p${elapsed}`, importProject: false }),
        () => h.sim.setEconomySettings({ ...h.page.economySettings, enabled: user() < 0.7 }),
      ];
      pick(user, actions)();
      catchUp();
      expect(deskClashes(state)).toEqual([]);
      for (const held of Object.values(state.agents)) {
        // Retired stays as retirement left it; paused shows only while the agent is paused.
        if (held.status === "retired") expect(held.state, `${held.id} retired`).toBe("idle");
        else expect(held.state === "paused", `${held.id} ${held.status} ${held.state}`).toBe(held.status === "paused");
      }
    }
    h.sim.stop();
    catchUp();
    expect(vi.getTimerCount()).toBe(0);
    expect(Object.values(state.approvals).filter((a) => a.status === "pending")).toEqual([]);
  });
});
