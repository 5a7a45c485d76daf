// The events the board benchmarks push from the test backend: chat lines and
// agent states, which touch no task, and task changes, which move a card.
import type { Snapshot } from "../web/core/events";

let serial = 0;

export function chatLine(i: number): unknown {
  serial += 1;
  return { type: "agent.message", ts: new Date().toISOString(), id: `bench-${serial}`, agentId: `a${i % 12}`, role: "agent", text: `nueva línea ${serial}` };
}

const states = ["working", "thinking", "talking", "idle"] as const;

let stateRun = 0;

/**
 * What a busy building sends most: an agent's new state, which touches no task
 * either. Each run of 50 moves every agent it names on to another state with a
 * new detail: the page drops a state its agent already has, so repeating the
 * board's run with the help open would cost nothing there, and a new detail
 * alone costs less than a new state.
 */
export function agentState(i: number): unknown {
  if (i === 0) stateRun += 1;
  serial += 1;
  return {
    type: "agent.state",
    ts: new Date().toISOString(),
    agentId: `a${(i * 7) % 120}`,
    state: states[(i + stateRun) % states.length],
    detail: `paso ${serial}`,
  };
}

/** A task to do of the history done now: it leaves "Por hacer" for the head of "Hechas". */
export function taskChange(history: Snapshot): () => unknown {
  let next = 0;
  return () => {
    const task = history.tasks!.find((candidate, index) => index >= next && candidate.status === "todo")!;
    next = history.tasks!.indexOf(task) + 1;
    const now = new Date().toISOString();
    return { type: "task.updated", ts: now, task: { ...task, status: "done", updatedAt: now } };
  };
}
