// Reducer throughput: mixed events delivered as the page receives them from
// the backend (checked by the link, then applied by the store) to a building
// of 20 floors and 120 agents, first with an empty store, then holding what a
// simulated day and a simulated week leave behind (approvals, tasks and chat
// lines). Prints the time to deliver the snapshot that brings each size, its
// check alone beside it, then events per second at each size next to the
// empty store's, and the peak heap; asserts nothing. Rates are taken over the
// process's CPU time, so a busy machine slows them less than wall time would.
import { performance } from "node:perf_hooks";
import { acceptEvent } from "../web/core/eventCheck";
import type { BackendEvent } from "../web/core/events";
import type { Approval, Message, Task } from "../web/core/records";
import { createAppStore } from "../web/core/store";
import { makeAgent, makeApproval, makeFloor, makeTask } from "../web/core/testFixtures";
import { defaultEconomySettings } from "../web/core/economy";

const floorCount = 20;
const agentCount = 120;
const eventCount = 100_000;
/** A size that runs slower than this stops early and reports the rate of what it ran. */
const timeLimitMs = 20_000;

interface Held {
  name: string;
  approvals: number;
  tasks: number;
  messages: number;
}

const sizes: Held[] = [
  { name: "empty", approvals: 0, tasks: 0, messages: 0 },
  { name: "day", approvals: 9_000, tasks: 5_000, messages: 21_000 },
  { name: "week", approvals: 63_000, tasks: 35_000, messages: 150_000 },
];

const heldTs = "2026-12-01T09:00:00.000Z";

function buildingSnapshot(held: Held): BackendEvent {
  const floors = Array.from({ length: floorCount }, (_, i) => makeFloor({ id: `f${i}`, level: i + 1 }));
  const agents = Array.from({ length: agentCount }, (_, i) =>
    makeAgent({ id: `a${i}`, floorId: `f${i % floorCount}`, deskIndex: Math.floor(i / floorCount) }),
  );
  const approvals: Approval[] = Array.from({ length: held.approvals }, (_, i) =>
    makeApproval({ id: `held-p${i}`, agentId: `a${i % agentCount}`, status: i % 2 ? "approved" : "denied", ts: heldTs }),
  );
  const tasks: Task[] = Array.from({ length: held.tasks }, (_, i) =>
    makeTask({ id: `t${i}`, floorId: `f${i % floorCount}`, agentId: `a${i % agentCount}`, status: "done" }),
  );
  const messages: Message[] = Array.from({ length: held.messages }, (_, i) => ({
    id: `held-m${i}`,
    agentId: `a${i % agentCount}`,
    role: i % 2 ? "agent" : "user",
    text: `línea ${i} de la conversación`,
    ts: heldTs,
  }));
  return {
    type: "snapshot",
    ts: new Date().toISOString(),
    snapshot: {
      floors,
      agents,
      messages,
      approvals,
      tasks,
      economy: { settings: defaultEconomySettings, balances: {}, month: [] },
    },
  };
}

const states = ["idle", "working", "thinking", "talking"] as const;

type Make = (i: number, ts: string, agentId: string, floorId: string, taskSpan: number) => BackendEvent;

// A busy building's mix: mostly state changes, tool uses and streamed text,
// with chat lines, tasks, costs and bookings, and the odd approval.
const mix: [number, Make][] = [
  [30, (i, ts, agentId) => ({ type: "agent.state", ts, agentId, state: states[i % states.length], detail: `paso ${i}` })],
  [25, (i, ts, agentId) => ({ type: "agent.tool", ts, agentId, tool: "read", summary: `src/file${i}.ts` })],
  [20, (i, ts, agentId) => ({ type: "agent.stream", ts, agentId, text: `parcial ${i}` })],
  [8, (i, ts, agentId) => ({ type: "agent.message", ts, agentId, role: "agent", text: `mensaje ${i}` })],
  [5, (i, ts, agentId, floorId, taskSpan) => ({
    type: "task.updated",
    ts,
    task: makeTask({ id: `t${i % taskSpan}`, floorId, agentId, status: i % 3 ? "doing" : "done" }),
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

function mixedEvent(i: number, taskSpan: number): BackendEvent {
  const make = cycle[(i * 37) % cycle.length];
  return make(i, new Date().toISOString(), `a${i % agentCount}`, `f${i % floorCount}`, taskSpan);
}

interface Run {
  held: Held;
  applied: number;
  /** Events per second of the process's own CPU time, which other work on a busy machine does not inflate. */
  perSecond: number;
  /** Events per second of wall-clock time. */
  perWallSecond: number;
  seconds: number;
  peakHeapMiB: number;
}

type Store = ReturnType<typeof createAppStore>;

/** The backend link's path: the event is checked once it arrives, then the store applies it. */
function deliver(store: Store, event: unknown): void {
  const checked = acceptEvent(event, "a backend event");
  if (checked !== null) store.getState().applyEvent(checked);
}

function run(held: Held): Run {
  const store = createAppStore({ enabled: false, volume: 0.5, ambient: true });
  deliver(store, buildingSnapshot(held));
  // Task events update held tasks where there are any, so their cost is measured against the held board.
  const taskSpan = Math.max(500, held.tasks);
  const events = Array.from({ length: eventCount }, (_, i) => mixedEvent(i, taskSpan));
  globalThis.gc?.();

  let peakHeap = process.memoryUsage().heapUsed;
  const start = performance.now();
  const cpuStart = process.cpuUsage();
  let applied = 0;
  for (; applied < events.length; applied++) {
    deliver(store, events[applied]);
    if (applied % 1000 === 0) {
      peakHeap = Math.max(peakHeap, process.memoryUsage().heapUsed);
      if (performance.now() - start > timeLimitMs) break;
    }
  }
  const seconds = (performance.now() - start) / 1000;
  const cpu = process.cpuUsage(cpuStart);
  const cpuSeconds = (cpu.user + cpu.system) / 1e6;
  peakHeap = Math.max(peakHeap, process.memoryUsage().heapUsed);
  return {
    held,
    applied,
    perSecond: applied / cpuSeconds,
    perWallSecond: applied / seconds,
    seconds,
    peakHeapMiB: peakHeap / 1024 / 1024,
  };
}

const format = (n: number) => Math.round(n).toLocaleString("en");

interface SnapshotRun {
  /** Milliseconds to check the snapshot and apply it to an empty store. */
  deliverMs: number;
  /** Milliseconds of the link's check alone. */
  checkMs: number;
}

// Wall time here: one snapshot is short, and the CPU time of a process
// counts the collector's threads that run beside it.
const elapsedMs = (since: number) => performance.now() - since;

/** One delivery of a fresh snapshot (as parsed from the socket, never seen by the check) to a fresh store. */
function snapshotRun(held: Held): SnapshotRun {
  const checkOnly = buildingSnapshot(held);
  globalThis.gc?.();
  let since = performance.now();
  acceptEvent(checkOnly, "a backend event");
  const checkMs = elapsedMs(since);
  const store = createAppStore({ enabled: false, volume: 0.5, ambient: true });
  const delivered = buildingSnapshot(held);
  globalThis.gc?.();
  since = performance.now();
  deliver(store, delivered);
  return { deliverMs: elapsedMs(since), checkMs };
}

const snapshotRepeats = 7;

function medianSnapshotRun(held: Held): SnapshotRun {
  const runs = Array.from({ length: snapshotRepeats }, () => snapshotRun(held));
  const median = (values: number[]) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  return { deliverMs: median(runs.map((r) => r.deliverMs)), checkMs: median(runs.map((r) => r.checkMs)) };
}

/** Each size runs this many times; the median run is printed, since the machines are noisy. */
const repeats = 3;

function medianRun(held: Held): Run {
  const runs = Array.from({ length: repeats }, () => run(held)).sort((a, b) => a.perSecond - b.perSecond);
  return runs[Math.floor(runs.length / 2)];
}

console.log(
  `reducer: up to ${format(eventCount)} mixed events on ${floorCount} floors and ${agentCount} agents, median of ${repeats} runs`,
);
// A first run lets the engine compile the hot paths before anything is measured.
run(sizes[0]);
// Sizes named on the command line run alone (the empty store always runs, as the baseline).
const asked = process.argv.slice(2);
const chosen = sizes.filter((held, i) => i === 0 || asked.length === 0 || asked.includes(held.name));
for (const held of chosen.filter((size) => size.messages > 0)) {
  const { deliverMs, checkMs } = medianSnapshotRun(held);
  console.log(
    `snapshot ${held.name.padEnd(5)}: ${deliverMs.toFixed(1)} ms to check and apply, ` +
      `of which the link's check ${checkMs.toFixed(1)} ms (median of ${snapshotRepeats})`,
  );
}
const runs = chosen.map(medianRun);
const empty = runs[0].perSecond;
for (const { held, applied, perSecond, perWallSecond, seconds, peakHeapMiB } of runs) {
  const holding =
    held.approvals + held.tasks + held.messages === 0
      ? "empty store"
      : `${format(held.approvals)} approvals, ${format(held.tasks)} tasks, ${format(held.messages)} messages`;
  const ratio = (empty / perSecond).toFixed(2);
  const cut = applied < eventCount ? ` (stopped after ${format(applied)} events)` : "";
  console.log(
    `reducer ${held.name.padEnd(5)}: ${format(perSecond).padStart(9)} events/s of CPU time ` +
      `(${format(perWallSecond)} of wall time, ${seconds.toFixed(2)} s), ${ratio}x the empty store's time per event, ` +
      `peak heap ${peakHeapMiB.toFixed(0)} MiB — ${holding}${cut}`,
  );
}
