// Reducer throughput: 100,000 mixed events applied through the store's
// applyEvent to a building of 20 floors and 120 agents. Prints events per
// second and the peak heap; asserts nothing.
import { performance } from "node:perf_hooks";
import type { BackendEvent } from "../web/core/events";
import { createAppStore } from "../web/core/store";
import { makeAgent, makeFloor, makeTask } from "../web/core/testFixtures";
import { defaultEconomySettings } from "../web/core/economy";

const floorCount = 20;
const agentCount = 120;
const eventCount = 100_000;

function buildingSnapshot(): BackendEvent {
  const floors = Array.from({ length: floorCount }, (_, i) => makeFloor({ id: `f${i}`, level: i + 1 }));
  const agents = Array.from({ length: agentCount }, (_, i) =>
    makeAgent({ id: `a${i}`, floorId: `f${i % floorCount}`, deskIndex: Math.floor(i / floorCount) }),
  );
  return {
    type: "snapshot",
    ts: new Date().toISOString(),
    snapshot: {
      floors,
      agents,
      messages: [],
      approvals: [],
      economy: { settings: defaultEconomySettings, balances: {}, month: [] },
    },
  };
}

const states = ["idle", "working", "thinking", "talking"] as const;

// A busy building's mix: mostly state changes, tool uses and streamed text,
// with chat lines, tasks, costs and bookings, and the odd approval.
const mix: [number, (i: number, ts: string, agentId: string, floorId: string) => BackendEvent][] = [
  [30, (i, ts, agentId) => ({ type: "agent.state", ts, agentId, state: states[i % states.length], detail: `paso ${i}` })],
  [25, (i, ts, agentId) => ({ type: "agent.tool", ts, agentId, tool: "read", summary: `src/file${i}.ts` })],
  [20, (i, ts, agentId) => ({ type: "agent.stream", ts, agentId, text: `parcial ${i}` })],
  [8, (i, ts, agentId) => ({ type: "agent.message", ts, agentId, role: "agent", text: `mensaje ${i}` })],
  [5, (i, ts, agentId, floorId) => ({
    type: "task.updated",
    ts,
    task: makeTask({ id: `t${i % 500}`, floorId, agentId, status: i % 3 ? "doing" : "done" }),
  })],
  [5, (i, ts, agentId) => ({ type: "agent.cost", ts, agentId, tokensIn: i, tokensOut: i * 2, usd: i / 1000 })],
  [4, (i, ts, _agentId, floorId) => ({
    type: "economy.entry",
    ts,
    entry: { id: `e${i}`, ts, account: floorId, kind: "salary", amount: -70, note: "" },
  })],
  [2, (i, ts, agentId) => ({ type: "agent.approval.requested", ts, approvalId: `p${i}`, agentId, description: "npm test" })],
  [1, (i, ts) => ({ type: "agent.approval.resolved", ts, approvalId: `p${i - 1}`, approved: i % 2 === 0 })],
];
const cycle = mix.flatMap(([weight, make]) => Array.from({ length: weight }, () => make));

function mixedEvent(i: number): BackendEvent {
  const make = cycle[(i * 37) % cycle.length];
  return make(i, new Date().toISOString(), `a${i % agentCount}`, `f${i % floorCount}`);
}

const store = createAppStore({ enabled: false, volume: 0.5, ambient: true });
store.getState().applyEvent(buildingSnapshot());
const events = Array.from({ length: eventCount }, (_, i) => mixedEvent(i));

let peakHeap = process.memoryUsage().heapUsed;
const start = performance.now();
for (let i = 0; i < events.length; i++) {
  store.getState().applyEvent(events[i]);
  if (i % 1000 === 0) peakHeap = Math.max(peakHeap, process.memoryUsage().heapUsed);
}
const seconds = (performance.now() - start) / 1000;
peakHeap = Math.max(peakHeap, process.memoryUsage().heapUsed);

console.log(`reducer: ${eventCount} events on ${floorCount} floors and ${agentCount} agents`);
console.log(`reducer: ${Math.round(eventCount / seconds).toLocaleString("en")} events/s (${seconds.toFixed(2)} s)`);
console.log(`reducer: peak heap ${(peakHeap / 1024 / 1024).toFixed(1)} MiB`);
