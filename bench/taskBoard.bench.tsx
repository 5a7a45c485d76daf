// The task board over a long history (30,000 tasks, 25,000 of them on the
// board, and 20,000 chat lines), in jsdom with React's production build: how
// long asking for the board takes until it is drawn, and what 2,000 new chat
// lines and 2,000 agent events (which touch no task) and 200 task changes cost
// with the board open against the same events with it closed, in interleaved
// rounds, each event a redraw gap after the one before (so the open board
// draws every task change). Times are the processor's, not the clock's: on a shared, loaded
// machine the clock also counts other programs' turns. Prints medians and the
// open ÷ closed ratios; asserts nothing.
// Run: npm run bench:board (BENCH_ROUNDS sets the rounds, default 5).
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import { it, vi } from "vitest";
import type { BackendEvent } from "../web/core/events";
import { appStore } from "../web/core/store";
import { DialogHost } from "../web/frame/DialogHost";
import { boardRedrawGapMs } from "../web/work/usePacedTasks";
import { agentCount, longHistorySnapshot, messageCount, minuteApart, taskCount } from "../web/work/longHistoryFixture";
import { median } from "./median";

const eventCount = 2000;
const taskChangeCount = 200;
const rounds = Number(process.env.BENCH_ROUNDS ?? 5);

/** Garbage of earlier runs, collected before the clock starts (the benchmarks' runner exposes `gc`). */
const collect = () => (globalThis as { gc?: () => void }).gc?.();

/** Applies each change and lets React draw it before going on, as a frame of the page would. */
const drawn = (change: () => void) => flushSync(change);

let serial = 0;

function chatLine(i: number): BackendEvent {
  serial += 1;
  const agentId = `a${i % agentCount}`;
  return { type: "agent.message", ts: new Date().toISOString(), id: `bench-${serial}`, agentId, role: "agent", text: `nueva línea ${i}` };
}

const states = ["working", "thinking", "talking", "idle"] as const;

function agentEvent(i: number): BackendEvent {
  const ts = new Date().toISOString();
  const agentId = `a${i % agentCount}`;
  return i % 2
    ? { type: "agent.state", ts, agentId, state: states[i % states.length], detail: `paso ${i}` }
    : { type: "agent.tool", ts, agentId, tool: "read", summary: `src/file${i}.ts` };
}

/** A task of the history done, or done again, now: it moves to the head of "Hechas". */
function taskChange(i: number): BackendEvent {
  const now = new Date().toISOString();
  const task = appStore.getState().tasks[`t${taskCount - 1 - i * 6}`];
  return { type: "task.updated", ts: now, task: { ...task, status: "done", updatedAt: now } };
}

interface Mounted {
  root: Root;
  container: HTMLElement;
}

function mountHost(): Mounted {
  drawn(() => appStore.getState().openDialog(null));
  drawn(() => appStore.getState().applyEvent(longHistorySnapshot(minuteApart)));
  const container = document.createElement("div");
  document.body.appendChild(container);
  const root = createRoot(container);
  drawn(() => root.render(<DialogHost />));
  return { root, container };
}

function unmount({ root, container }: Mounted) {
  drawn(() => root.unmount());
  container.remove();
}

const processorMs = () => {
  const { user, system } = process.cpuUsage();
  return (user + system) / 1000;
};

/** Milliseconds from asking for the board to the board drawn. */
function timeOpening(): number {
  const host = mountHost();
  collect();
  const start = processorMs();
  drawn(() => appStore.getState().openDialog({ kind: "tasks" }));
  const elapsed = processorMs() - start;
  unmount(host);
  return elapsed;
}

function timeEvents(boardOpen: boolean, make: (i: number) => BackendEvent, count: number): number {
  const host = mountHost();
  if (boardOpen) drawn(() => appStore.getState().openDialog({ kind: "tasks" }));
  collect();
  const start = processorMs();
  for (let i = 0; i < count; i++) {
    drawn(() => appStore.getState().applyEvent(make(i)));
    // As if the events came a redraw gap apart: the open board draws every task change (a burst is drawn together).
    drawn(() => vi.advanceTimersByTime(boardRedrawGapMs));
  }
  const elapsed = processorMs() - start;
  unmount(host);
  return elapsed;
}

it("prints the task board's opening time and what events cost with it open and closed", () => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
  timeOpening();
  const opening: number[] = [];
  for (let round = 0; round < rounds; round++) opening.push(timeOpening());
  const cards = () => document.querySelectorAll(".task-card").length;
  const host = mountHost();
  drawn(() => appStore.getState().openDialog({ kind: "tasks" }));
  const drawnCards = cards();
  unmount(host);

  const lines = [`  opening: ${median(opening).toFixed(1)} ms, ${drawnCards} cards drawn`];
  for (const [name, make, count] of [
    ["new chat lines", chatLine, eventCount],
    ["agent events", agentEvent, eventCount],
    ["task changes", taskChange, taskChangeCount],
  ] as const) {
    const open: number[] = [];
    const closed: number[] = [];
    for (let round = 0; round < rounds; round++) {
      open.push(timeEvents(true, make, count));
      closed.push(timeEvents(false, make, count));
    }
    const openMs = median(open);
    const closedMs = median(closed);
    lines.push(
      `  ${count} ${name}: open ${openMs.toFixed(1)} ms, closed ${closedMs.toFixed(1)} ms, open ÷ closed ${(openMs / closedMs).toFixed(2)}`,
    );
  }
  console.log(
    `task board over ${taskCount} tasks and ${messageCount} chat lines, jsdom (median of ${rounds}):\n${lines.join("\n")}`,
  );
});
