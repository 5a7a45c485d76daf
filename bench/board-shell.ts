// The task board over a long history in the desktop window, the engine users
// run: the test build of the entry at 1440 × 900 on the display's software
// GL, linked to the test backend with 30,000 tasks (25,000 on the board) and
// 20,000 chat lines. Prints the processor time of the web process (all its
// threads: script, layout, painting, compositing) and of the shell for 50
// chat lines, 50 agent states and 50 task changes pushed with the board open,
// against the same events with the shortcut help open instead (the 3D view
// holds its frames under any dialog, so only the board differs), and their
// ratio. Each kind's two sides follow one another in the same window, round
// after round, so that a busy spell of the machine falls on both alike.
// Asserts nothing.
//
// Needs a display with a window manager and port 4317 free; the wrapper
// bench/board-shell.sh provides the display:
//   bash scripts/build-shell.sh && npm run bench:board-shell [rounds]
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { TestBackend } from "../tests/backend/testBackend";
import { longHistorySnapshot, messageCount, minuteApart, taskCount } from "../web/work/longHistoryFixture";
import { agentState, chatLine, taskChange } from "./boardEvents";
import { median } from "./median";
import { cpuSeconds, processTree, programOf, sleep } from "./shellProcesses";
import { backendPort, probeAndRounds, reportLines, requireFreeBackendPort, runStep, startPageWindow, stop, waitFor } from "./shellRun";

const eventCount = 50;
const eventGapMs = 20;
const stepLimitMs = 120_000;

/** A step's script: waits in the page until `condition` (an expression) holds, at most a minute. */
const waitInPage = (condition: string) => `
  for (const until = Date.now() + 60_000; Date.now() < until; await new Promise((go) => setTimeout(go, 50)))
    if (${condition}) return true;
  return false;`;

/** Presses `key` as the user would on the page (the shortcuts read the key, not where it came from). */
const press = (key: string) => `document.body.dispatchEvent(new KeyboardEvent("keydown", { key: ${JSON.stringify(key)}, bubbles: true }));`;

const dialogs = {
  board: { key: "t", shown: `document.querySelector(".task-board")` },
  help: { key: "?", shown: `document.querySelector('[data-kind="shortcuts"]')` },
} as const;

interface Costs {
  web: number[];
  shell: number[];
}

async function main(): Promise<void> {
  const { probe, rounds } = probeAndRounds("board-shell.ts");
  await requireFreeBackendPort("board bench");
  const history = longHistorySnapshot(minuteApart).snapshot;
  const scratch = mkdtempSync(path.join(os.tmpdir(), "niral-board-bench-"));
  const dataHome = path.join(scratch, "data");
  mkdirSync(dataHome);
  const backend = await TestBackend.start({ port: backendPort, snapshot: history });
  const { started, report, steps } = startPageWindow(probe, scratch, dataHome, "board", "/", { NIRAL_TEST_POLL_MS: "1000" });
  let stepNumber = 0;
  const step = async (script: string) => runStep(started, report, steps, ++stepNumber, script, stepLimitMs);
  try {
    await waitFor(started, report, (line) => (line.event === "settled" ? true : null), stepLimitMs);
    const source = reportLines(report).findLast((line) => line.page?.source)?.page?.source;
    if (source !== "server") throw new Error(`the page shows "${source}", not the test backend's history`);
    if ((await step(waitInPage(`document.querySelectorAll("select.floor-select option").length >= 20`))) !== true)
      throw new Error("the page never listed the history's floors");
    const web = processTree(started.pid).find((pid) => programOf(pid) === "WebKitWebProcess");
    if (web === undefined) throw new Error("the window has no web process");
    // Let the first frames and shader compilation pass.
    await sleep(3_000);

    const costOf = async (dialog: keyof typeof dialogs, make: (i: number) => unknown) => {
      const { key, shown } = dialogs[dialog];
      if ((await step(press(key) + waitInPage(shown))) !== true) throw new Error(`"${key}" did not open its dialog`);
      await sleep(500);
      const before = { web: cpuSeconds(web), shell: cpuSeconds(started.pid) };
      for (let i = 0; i < eventCount; i++) {
        backend.push(make(i));
        await sleep(eventGapMs);
      }
      await sleep(1_000);
      const cost = { web: (cpuSeconds(web) - before.web) * 1000, shell: (cpuSeconds(started.pid) - before.shell) * 1000 };
      if ((await step(press("Escape") + waitInPage(`!document.querySelector('[role="dialog"]')`))) !== true)
        throw new Error(`Escape did not close the dialog of "${key}"`);
      await sleep(500);
      return cost;
    };

    const kinds = [
      { name: "chat lines", make: chatLine },
      { name: "agent states", make: agentState },
      { name: "task changes", make: taskChange(history) },
    ].map((kind) => ({ ...kind, board: { web: [], shell: [] } as Costs, help: { web: [], shell: [] } as Costs }));
    for (let round = 0; round < rounds; round++) {
      for (const kind of kinds) {
        const order = round % 2 === 0 ? (["board", "help"] as const) : (["help", "board"] as const);
        for (const dialog of order) {
          const cost = await costOf(dialog, kind.make);
          kind[dialog].web.push(cost.web);
          kind[dialog].shell.push(cost.shell);
        }
      }
    }
    const lines = [
      `task board over ${taskCount} tasks and ${messageCount} chat lines in the desktop window at 1440×900 (median of ${rounds}; load ${os
        .loadavg()
        .map((load) => load.toFixed(1))
        .join(", ")} on ${os.cpus().length} processors):`,
    ];
    for (const { name, board, help } of kinds) {
      const [boardWeb, helpWeb] = [median(board.web), median(help.web)];
      lines.push(
        `  ${eventCount} ${name}, processor time: web process with the board open ${boardWeb.toFixed(0)} ms, help open instead ${helpWeb.toFixed(0)} ms, ` +
          `open ÷ other ${(boardWeb / helpWeb).toFixed(2)}; shell ${median(board.shell).toFixed(0)} and ${median(help.shell).toFixed(0)} ms`,
      );
    }
    console.log(lines.join("\n"));
  } finally {
    await stop(started);
    await backend.close();
    rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error: unknown) => {
  process.stderr.write(`board bench: ${error instanceof Error ? error.message : String(error)}\n`);
  process.exit(1);
});
