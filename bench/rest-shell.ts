// What a building at rest costs the machine: the desktop window at 1440 × 900
// on the display's software GL, linked to the test backend with four floors
// and eight agents (bench/restWorld.ts) and no event at all, measured as the
// processor time of the web process and of the shell (from /proc) over 20 s,
// from 5 s after the page showed the backend's building; the two idle agents
// set off for the coffee table within that stretch. The same window is
// measured drawing as it did before the building could rest (the page switch
// `restless`: every frame drawn as soon as it may be, shadows and all). Each
// round starts the window once per side, in alternating order, so that a busy
// spell of the machine falls on both alike; prints each run, the medians,
// their ratio, the frames drawn per second, the web process's time per frame
// and the machine's load. Both sides pay about the same per frame, so their
// ratio is that of their frame rates: on a busy machine the side drawing as
// before gets fewer frames than it asks for, and the ratio comes out higher
// than on a quiet one. Asserts nothing.
//
// It runs the test build of the entry (the program's own start-up, plus the
// switch that opens another address of its page), which can give the page its
// switch; the product's entry always opens the page without one. Needs a
// display with a window manager and port 4317 free; the wrapper
// bench/rest-shell.sh provides the display:
//   bash scripts/build-shell.sh && npm run bench:rest [rounds]
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { TestBackend } from "../tests/backend/testBackend";
import { cpuSeconds, processTree, programOf, sleep } from "./shellProcesses";
import { backendPort, probeAndRounds, reportLines, requireFreeBackendPort, runStep, startPageWindow, stop, waitFor } from "./shellRun";
import { restingWorld } from "./restWorld";

interface Side {
  label: string;
  page: string;
}

const sides: Side[] = [
  { label: "resting", page: "/" },
  { label: "as before", page: "/?restless" },
];
const warmUpMs = 5_000;
const measureMs = 20_000;

interface Sample {
  web: number;
  shell: number;
  framesPerSecond: number;
}

// Counts the frames the page draws from now on: animation frames in which the
// 3D view made a draw call.
const countFrames = `
  const canvas = document.querySelector("canvas");
  const gl = canvas?.getContext("webgl2") ?? canvas?.getContext("webgl");
  if (!gl) return false;
  const counter = { frames: 0, draws: 0, since: performance.now() };
  for (const name of ["clear", "drawElements", "drawArrays", "drawElementsInstanced", "drawArraysInstanced", "drawRangeElements"]) {
    const original = gl[name];
    if (typeof original !== "function") continue;
    gl[name] = (...args) => {
      counter.draws += 1;
      return original.apply(gl, args);
    };
  }
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    request((time) => {
      const draws = counter.draws;
      callback(time);
      if (counter.draws > draws) counter.frames += 1;
    });
  window.__restBench = counter;
  return true;`;
const framesPerSecond = "const { frames, since } = window.__restBench; return frames / ((performance.now() - since) / 1000);";

/** Percent of one core used by the web process and by the shell while the page has stood for `measureMs`. */
async function measureSide(probe: string, scratch: string, dataHome: string, side: Side, name: string): Promise<Sample> {
  // The probe looks at the page once a second: the same small cost on both sides.
  const { started, report, steps } = startPageWindow(probe, scratch, dataHome, name, side.page, { NIRAL_TEST_POLL_MS: "1000" });
  try {
    await waitFor(started, report, (line) => (line.event === "settled" ? true : null), 90_000);
    const source = reportLines(report).findLast((line) => line.page?.source)?.page?.source;
    if (source !== "server") throw new Error(`the page shows "${source}", not the test backend's building`);
    await sleep(warmUpMs);
    const web = processTree(started.pid).find((pid) => programOf(pid) === "WebKitWebProcess");
    if (web === undefined) throw new Error("the window has no web process");
    if ((await runStep(started, report, steps, 1, countFrames)) !== true) throw new Error("the page has no 3D view to count frames of");
    const before = { web: cpuSeconds(web), shell: cpuSeconds(started.pid), at: performance.now() };
    await sleep(measureMs);
    const seconds = (performance.now() - before.at) / 1000;
    const sample = {
      web: ((cpuSeconds(web) - before.web) / seconds) * 100,
      shell: ((cpuSeconds(started.pid) - before.shell) / seconds) * 100,
    };
    return { ...sample, framesPerSecond: Number(await runStep(started, report, steps, 2, framesPerSecond)) };
  } finally {
    await stop(started);
  }
}

function loadAverage(): string {
  return os
    .loadavg()
    .map((load) => load.toFixed(1))
    .join(", ");
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const percent = (value: number) => `${value.toFixed(0).padStart(4)} %`;

/** A run's figures on one line: the web process's and the shell's share of a core, the frames drawn a second and the web process's processor time per frame. */
function figures(web: number, shell: number, framesPerSecond: number): string {
  const perFrame = framesPerSecond > 0 ? `${((web * 10) / framesPerSecond).toFixed(0).padStart(4)} ms of web process a frame` : "";
  return `web ${percent(web)}   shell ${percent(shell)}   ${framesPerSecond.toFixed(1).padStart(5)} frames/s   ${perFrame}`;
}

async function main(): Promise<void> {
  const { probe, rounds } = probeAndRounds("rest-shell.ts");
  await requireFreeBackendPort("rest bench");
  const scratch = mkdtempSync(path.join(os.tmpdir(), "niral-rest-bench-"));
  const dataHome = path.join(scratch, "data");
  mkdirSync(dataHome);
  const backend = await TestBackend.start({ port: backendPort, snapshot: restingWorld });
  const samples = new Map<Side, Sample[]>(sides.map((side) => [side, []]));
  try {
    console.log(`A building at rest in the window: 4 floors, 8 agents, no event; ${measureMs / 1000} s per window after ${warmUpMs / 1000} s, ${rounds} rounds`);
    console.log(`  load average of the machine at the start: ${loadAverage()}`);
    console.log("  percent of one core (web process, shell), each round:");
    for (let round = 0; round < rounds; round++) {
      const order = round % 2 === 0 ? sides : [...sides].reverse();
      for (const side of order) {
        const sample = await measureSide(probe, scratch, dataHome, side, `round${round}-${sides.indexOf(side)}`);
        samples.get(side)?.push(sample);
        console.log(`    round ${round + 1} ${side.label.padEnd(10)} ${figures(sample.web, sample.shell, sample.framesPerSecond)}`);
      }
    }
    const [resting, before] = sides.map((side) => samples.get(side) ?? []);
    const webRatio = median(resting.map((s) => s.web)) / median(before.map((s) => s.web));
    const shellRatio = median(resting.map((s) => s.shell)) / median(before.map((s) => s.shell));
    console.log("  medians:");
    for (const side of sides) {
      const values = samples.get(side) ?? [];
      console.log(`    ${side.label.padEnd(10)} ${figures(median(values.map((s) => s.web)), median(values.map((s) => s.shell)), median(values.map((s) => s.framesPerSecond)))}`);
    }
    console.log(`  resting ÷ as before: web ${webRatio.toFixed(2)}, shell ${shellRatio.toFixed(2)} (goal: at most 0.33)`);
    console.log(`  load average of the machine at the end: ${loadAverage()} (on ${os.cpus().length} processors)`);
  } finally {
    await backend.close();
    rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error: unknown) => {
  process.stderr.write(`rest bench: ${error instanceof Error ? error.message : String(error)}\n`);
  process.exit(1);
});
