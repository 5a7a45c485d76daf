// How quickly the desktop window answers the user while the 36-agent world
// (`/?sim&perf`) is shown, on the display's software GL: the time from a key
// press to its character painted in the chat field (the building in view) and
// in the task dialog's title field, and from a click on "Tareas" to the dialog
// painted. Beside it the same measures in the same window and page with its 3D
// view's GL context lost: the same fields, the same React and simulator, no 3D
// drawing. Each round starts the window twice, once per side, in alternating
// order, so a busy spell of the machine falls on both alike. Key presses and
// clicks go through the X server as a user's would (xdotool); the page notes
// when the rendering update after each change was over. Asserts nothing.
//
// Needs a display with a window manager; the wrapper bench/input-shell.sh
// provides both:  bash scripts/build-shell.sh && npm run bench:input [rounds]
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { sleep } from "./shellProcesses";
import { probeAndRounds, type ReportLine, requireFreeBackendPort, type Started, startPageWindow, stop, waitFor } from "./shellRun";

type Side = "3D" | "sin 3D";
type Measure = "chat" | "open" | "dialog";

const measures: Record<Measure, string> = {
  chat: "key → character in the chat field",
  open: 'click on "Tareas" → dialog painted',
  dialog: "key → character in the dialog's field",
};
const chatKeys = 10;
const opens = 4;
const dialogKeysPerOpen = 3;
const warmUpMs = 4_000;
const stepLimitMs = 60_000;
const pageScript = readFileSync(new URL("./input-page.js", import.meta.url), "utf8");

function xdotool(...args: string[]): string {
  return execFileSync("xdotool", args, { encoding: "utf8" }).trim();
}

/** A pause of 150–350 ms between samples, so that presses do not fall in step with the page's frames. */
const pause = () => sleep(150 + Math.random() * 200);

class Window {
  private steps = 0;

  constructor(
    readonly started: Started,
    private readonly report: string,
    private readonly stepsFolder: string,
  ) {}

  /** Runs the body of an async function in the page and returns what it returned. */
  async step(script: string): Promise<unknown> {
    const number = ++this.steps;
    writeFileSync(path.join(this.stepsFolder, `${number}.json`), JSON.stringify({ script }));
    const line = await waitFor(this.started, this.report, (l: ReportLine) => (l.event === "step" && l.step === number ? l : null), stepLimitMs);
    if (line.error !== undefined) throw new Error(`step ${number}: ${line.error}`);
    return line.result;
  }

  async expect(script: string, what: string): Promise<void> {
    if ((await this.step(script)) !== true) throw new Error(`the page could not ${what}`);
  }

  private samples = 0;

  /** Presses or clicks through X and returns the time until the page noted the change painted. */
  async measure(kind: Measure, act: () => void): Promise<number> {
    const pressedAt = Date.now();
    act();
    const sample = (await this.step(`return await window.__inputBench.sample(${++this.samples});`)) as { kind: string; paintedAt: number };
    if (sample.kind !== kind) throw new Error(`expected a ${kind} sample, the page noted ${sample.kind}`);
    return sample.paintedAt - pressedAt;
  }
}

async function openWindow(probe: string, scratch: string, dataHome: string, name: string): Promise<Window> {
  const { started, report, steps } = startPageWindow(probe, scratch, dataHome, name, "/?sim&perf");
  const window = new Window(started, report, steps);
  await waitFor(started, report, (line) => (line.event === "settled" ? true : null));
  await sleep(warmUpMs);
  await window.expect(`${pageScript}\nreturn true;`, "take the measuring script");
  const id = xdotool("search", "--onlyvisible", "--name", "NIRAL").split("\n")[0];
  xdotool("windowactivate", "--sync", id);
  return Object.assign(window, { id });
}

type Samples = Record<Side, Record<Measure, number[]>>;

async function measureSide(window: Window & { id: string }, side: Side, samples: Samples): Promise<void> {
  if (side === "sin 3D") await window.expect("return await window.__inputBench.dropScene();", "lose its GL context");
  const into = samples[side];
  await window.expect("return await window.__inputBench.chatReady();", "focus the chat field");
  for (let i = 0; i < chatKeys; i++) {
    await pause();
    into.chat.push(await window.measure("chat", () => xdotool("key", "a")));
  }
  for (let i = 0; i < opens; i++) {
    const at = (await window.step("return await window.__inputBench.tasksButton();")) as { x: number; y: number };
    xdotool("mousemove", "--window", window.id, String(at.x), String(at.y));
    await pause();
    into.open.push(await window.measure("open", () => xdotool("click", "1")));
    await window.expect("return await window.__inputBench.dialogFieldReady();", "focus the dialog's field");
    for (let k = 0; k < dialogKeysPerOpen; k++) {
      await pause();
      into.dialog.push(await window.measure("dialog", () => xdotool("key", "b")));
    }
    await window.expect("return await window.__inputBench.closeDialog();", "close the dialog");
  }
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

async function main(): Promise<void> {
  const { probe, rounds } = probeAndRounds("input-shell.ts");
  await requireFreeBackendPort("input bench");
  const scratch = mkdtempSync(path.join(os.tmpdir(), "niral-input-bench-"));
  const dataHome = path.join(scratch, "data");
  mkdirSync(dataHome);
  const samples: Samples = {
    "3D": { chat: [], open: [], dialog: [] },
    "sin 3D": { chat: [], open: [], dialog: [] },
  };
  try {
    for (let round = 0; round < rounds; round++) {
      const order: Side[] = round % 2 === 0 ? ["3D", "sin 3D"] : ["sin 3D", "3D"];
      for (const side of order) {
        const window = (await openWindow(probe, scratch, dataHome, `round${round}-${side.replace(" ", "-")}`)) as Window & { id: string };
        try {
          await measureSide(window, side, samples);
        } finally {
          await stop(window.started);
        }
      }
    }
    console.log(`Input in the window on the 36-agent world, ${rounds} rounds (ms from the press or click to the change painted)`);
    for (const measure of Object.keys(measures) as Measure[]) {
      const withScene = samples["3D"][measure];
      const without = samples["sin 3D"][measure];
      const ratio = median(withScene) / median(without);
      console.log(
        `  ${measures[measure].padEnd(40)} with 3D: median ${median(withScene).toFixed(0)} (max ${Math.max(...withScene).toFixed(0)}; ${withScene.length} samples)` +
          `   without 3D: median ${median(without).toFixed(0)} (max ${Math.max(...without).toFixed(0)})   ratio ${ratio.toFixed(2)}`,
      );
    }
    console.log("  goals: dialog field and opening ≤ 1.5, chat field ≤ 2.0");
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error: unknown) => {
  process.stderr.write(`input bench: ${error instanceof Error ? error.message : String(error)}\n`);
  process.exit(1);
});
