// The agent panel over a long history: 50 agent events applied to a store
// holding 30,000 tasks and 20,000 chat lines, once with the panel of one
// agent open and once with it closed, in interleaved rounds; first with every
// event for other agents, then with one in ten for the panel's own agent (which
// the open panel must draw). Prints the median milliseconds of each and their
// ratio; asserts nothing.
// Run: npm run bench:panel (BENCH_ROUNDS sets the rounds, default 5).
import { performance } from "node:perf_hooks";
import { it } from "vitest";
import type { BackendEvent } from "../web/core/events";
import { appStore } from "../web/core/store";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { AgentPanel } from "../web/work/AgentPanel";
import { agentCount, longHistorySnapshot, messageCount, taskCount } from "../web/work/longHistoryFixture";
import { median } from "./median";

const eventCount = 50;
const rounds = Number(process.env.BENCH_ROUNDS ?? 5);
const panelAgent = "a0";

const states = ["working", "thinking", "talking", "idle"] as const;

/** What a busy building sends: state changes, tool uses, streamed text and costs, now and then for the panel's agent. */
function agentEvent(i: number, ownShare: boolean): BackendEvent {
  const ts = new Date().toISOString();
  const agentId = ownShare && i % 10 === 0 ? panelAgent : `a${1 + (i % (agentCount - 1))}`;
  switch (i % 4) {
    case 0:
      return { type: "agent.state", ts, agentId, state: states[i % states.length], detail: `paso ${i}` };
    case 1:
      return { type: "agent.tool", ts, agentId, tool: "read", summary: `src/file${i}.ts` };
    case 2:
      return { type: "agent.stream", ts, agentId, text: `parcial ${i}` };
    default:
      return { type: "agent.cost", ts, agentId, tokensIn: i, tokensOut: i * 2, usd: i / 1000 };
  }
}

/** Applies each change and lets React draw it before going on, as a frame of the page would. */
const drawn = (change: () => void) => flushSync(change);

function timeEvents(panelOpen: boolean, ownShare: boolean): number {
  drawn(() => appStore.getState().applyEvent(longHistorySnapshot()));
  drawn(() => appStore.getState().selectAgent(panelOpen ? panelAgent : null));
  const container = document.createElement("div");
  document.body.appendChild(container);
  const root = createRoot(container);
  drawn(() => root.render(<AgentPanel />));
  const start = performance.now();
  for (let i = 0; i < eventCount; i++) drawn(() => appStore.getState().applyEvent(agentEvent(i, ownShare)));
  const elapsed = performance.now() - start;
  drawn(() => root.unmount());
  container.remove();
  return elapsed;
}

it("prints the time of 50 agent events with the agent panel open and closed", () => {
  Element.prototype.scrollIntoView = () => {};
  timeEvents(true, true);
  const lines: string[] = [];
  for (const [name, ownShare] of [
    ["events for other agents", false],
    ["one in ten for the panel's agent", true],
  ] as const) {
    const open: number[] = [];
    const closed: number[] = [];
    for (let round = 0; round < rounds; round++) {
      closed.push(timeEvents(false, ownShare));
      open.push(timeEvents(true, ownShare));
    }
    const openMs = median(open);
    const closedMs = median(closed);
    lines.push(
      `  ${name}: open ${openMs.toFixed(1)} ms, closed ${closedMs.toFixed(1)} ms, open ÷ closed ${(openMs / closedMs).toFixed(2)}`,
    );
  }
  console.log(
    `agent panel, ${eventCount} agent events over ${taskCount} tasks and ${messageCount} messages (median of ${rounds}):\n${lines.join("\n")}`,
  );
});
