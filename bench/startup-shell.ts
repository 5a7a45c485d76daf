// Start-up of the desktop shell: the time from the start of the process to the
// page's first rendered frame (the animation frame after its first WebGL draw),
// and the resident memory of the shell and its web processes 5 s after the
// start (and 30 s in the last run), with the page on the simulator. Each run
// also starts a bare WebKitGTK window of the same size on a one-line page, the
// baseline, and prints its load time and memory beside the program's: the
// machine is shared, so the ratios are the figures that count. Asserts nothing.
//
// Runs the test build of the entry, which is the program plus a page script
// that notes the first frame. Needs a display with a window manager; the
// wrapper bench/startup-shell.sh provides both:
//   bash scripts/build-shell.sh && bash bench/startup-shell.sh [runs]
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { byName, memoryOf, mib, sleep, type ProcessMemory } from "./shellProcesses";
import { reportLines, requireFreeBackendPort, start, type Started, stop, waitFor } from "./shellRun";
import os from "node:os";
import path from "node:path";

const earlyMemoryMs = 5_000;
const settleMs = 3_000;
const lateMemoryMs = 30_000;

// Memory a while after the page was shown, not before it on a busy machine.
async function memoryAt(started: Started, shownAt: number, sinceStartMs: number): Promise<ProcessMemory[]> {
  await sleep(Math.max(0, started.startedAt + sinceStartMs - Date.now(), shownAt + settleMs - Date.now()));
  return memoryOf(started.pid);
}

/** Where the time to the first frame went, in ms from the process start: the page's phases as the page saw them. */
interface Phases {
  /** The document's navigation began. */
  navigation: number;
  /** Its scripts had run (DOMContentLoaded). */
  scripts: number;
  /** The first WebGL draw call. */
  firstDraw: number;
  /** Spent compiling and linking shader programs, and how many. */
  glMs: number;
  programs: number;
}

interface Run {
  shownMs: number;
  readyMs: number;
  /** The baseline's: when its page's navigation began. */
  navigationMs?: number;
  phases?: Phases;
  early: ProcessMemory[];
  late: ProcessMemory[] | null;
}

async function baselineRun(bare: string, scratch: string, dataHome: string): Promise<Run> {
  const report = path.join(scratch, `bare-${Date.now()}.jsonl`);
  const started = start(bare, { XDG_DATA_HOME: dataHome, NIRAL_TEST_REPORT: report });
  try {
    const loadedAt = await waitFor(started, report, (line) =>
      line.event === "loaded" && typeof line.at === "number" ? line.at : null,
    );
    const navigationAt = reportLines(report).find((line) => line.event === "loaded")?.navigationAt;
    const early = await memoryAt(started, loadedAt, earlyMemoryMs);
    return {
      shownMs: loadedAt - started.startedAt,
      readyMs: Number.NaN,
      navigationMs: Math.round((navigationAt ?? Number.NaN) - started.startedAt),
      early,
      late: null,
    };
  } finally {
    await stop(started);
  }
}

async function shellRun(probe: string, scratch: string, dataHome: string, late: boolean): Promise<Run> {
  const report = path.join(scratch, `report-${Date.now()}.jsonl`);
  const started = start(probe, {
    XDG_DATA_HOME: dataHome,
    NIRAL_TEST_REPORT: report,
    CALVORNA_SERVER_DIR: path.join(scratch, "sin-backend"),
    // The page notes its own times; the probe's looking at it would only
    // take the page's main thread from the start being measured.
    NIRAL_TEST_POLL_MS: "250",
  });
  try {
    const firstFrameAt = await waitFor(started, report, (line) => {
      const at = line.page?.firstFrameAt;
      return typeof at === "number" ? at : null;
    });
    const lines = reportLines(report);
    const readyAt = lines.find((line) => line.event === "ready")?.at;
    const page = lines.find((line) => typeof line.page?.firstFrameAt === "number")?.page ?? {};
    const since = (at: number | null | undefined) => Math.round((at ?? Number.NaN) - started.startedAt);
    const phases: Phases = {
      navigation: since(page.timeOrigin),
      scripts: since(page.loadedAt),
      firstDraw: since(page.firstDrawAt),
      glMs: Math.round(page.glMs ?? Number.NaN),
      programs: page.programs ?? Number.NaN,
    };
    const early = await memoryAt(started, firstFrameAt, earlyMemoryMs);
    return {
      shownMs: Math.round(firstFrameAt - started.startedAt),
      readyMs: (readyAt ?? Number.NaN) - started.startedAt,
      phases,
      early,
      late: late ? await memoryAt(started, firstFrameAt, lateMemoryMs) : null,
    };
  } finally {
    await stop(started);
  }
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function totals(memory: ProcessMemory[]): { rssKiB: number; pssKiB: number } {
  return memory.reduce((sum, row) => ({ rssKiB: sum.rssKiB + row.rssKiB, pssKiB: sum.pssKiB + row.pssKiB }), {
    rssKiB: 0,
    pssKiB: 0,
  });
}

function printMemory(title: string, memory: ProcessMemory[]): void {
  console.log(title);
  console.log(`  ${"process".padEnd(24)}    RSS     PSS`);
  for (const row of byName(memory)) console.log(`  ${row.name.padEnd(24)}${mib(row.rssKiB)} ${mib(row.pssKiB)}`);
  const total = totals(memory);
  console.log(`  ${"total".padEnd(24)}${mib(total.rssKiB)} ${mib(total.pssKiB)}`);
}

function spread(values: number[]): string {
  return `median ${median(values)} ms (min ${Math.min(...values)}, max ${Math.max(...values)}; every run ${values.join(", ")})`;
}

async function main(): Promise<void> {
  const [probe, bare, runsText = "5"] = process.argv.slice(2);
  const runs = Number(runsText);
  if (!probe || !existsSync(probe) || !bare || !existsSync(bare) || !Number.isInteger(runs) || runs < 2) {
    process.stderr.write("usage: startup-shell.ts <niral_startup_probe> <niral_bare_window> [runs ≥ 2]\n");
    process.exit(64);
  }
  await requireFreeBackendPort("startup bench");
  const scratch = mkdtempSync(path.join(os.tmpdir(), "niral-startup-bench-"));
  const dataHome = path.join(scratch, "data");
  mkdirSync(dataHome);
  try {
    // Baseline and program take turns, so a busy spell of the machine falls
    // on both alike.
    const baseline: Run[] = [];
    const shell: Run[] = [];
    for (let i = 0; i < runs; i++) {
      baseline.push(await baselineRun(bare, scratch, dataHome));
      shell.push(await shellRun(probe, scratch, dataHome, i === runs - 1));
    }

    // The first run starts with an empty data folder; the others find the
    // webview's caches and local storage of the runs before.
    const bareTimes = baseline.slice(1).map((run) => run.shownMs);
    const shellTimes = shell.slice(1).map((run) => run.shownMs);
    console.log(`Start-up, ${runs} runs each (the first, with an empty data folder, left out of the medians)`);
    console.log(`  baseline, bare window to its page loaded:    ${spread(bareTimes)}`);
    console.log(`  baseline's navigation began: median ${median(baseline.slice(1).map((run) => run.navigationMs ?? Number.NaN))} ms`);
    console.log(`  NIRAL, process start to first rendered frame: ${spread(shellTimes)}`);
    console.log(`  NIRAL first start (empty data folder): ${shell[0].shownMs} ms; baseline ${baseline[0].shownMs} ms`);
    console.log(
      `  NIRAL to the event loop's Ready (window created, backend probed): median ${median(shell.slice(1).map((run) => run.readyMs))} ms`,
    );
    const phase = (pick: (phases: Phases) => number) => median(shell.slice(1).map((run) => (run.phases ? pick(run.phases) : Number.NaN)));
    console.log(
      `  NIRAL's page, medians from the process start: navigation ${phase((p) => p.navigation)} ms, scripts run ${phase((p) => p.scripts)} ms, ` +
        `first draw call ${phase((p) => p.firstDraw)} ms; shader programs ${phase((p) => p.glMs)} ms for ${phase((p) => p.programs)} programs`,
    );
    const ratio = median(shellTimes) / median(bareTimes);
    console.log(`  first frame ÷ baseline load: ${ratio.toFixed(2)} (goal ≤ 1.50)`);

    const last = shell[shell.length - 1];
    printMemory(`Resident memory of the baseline ${earlyMemoryMs / 1000} s after its start, at least ${settleMs / 1000} s after it was shown (last run, MiB)`, baseline[baseline.length - 1].early);
    printMemory(`Resident memory of NIRAL ${earlyMemoryMs / 1000} s after its start, at least ${settleMs / 1000} s after it was shown (last run, MiB)`, last.early);
    if (last.late) printMemory(`Resident memory of NIRAL ${lateMemoryMs / 1000} s after its start (last run, MiB)`, last.late);
    console.log("  (RSS counts shared libraries once per process; PSS shares them out)");

    const bareRss = median(baseline.map((run) => totals(run.early).rssKiB));
    const shellRss = median(shell.map((run) => totals(run.early).rssKiB));
    const lateRss = last.late ? totals(last.late).rssKiB : Number.NaN;
    console.log(
      `Total RSS at ${earlyMemoryMs / 1000} s, median of the runs: baseline ${mib(bareRss).trim()} MiB, NIRAL ${mib(shellRss).trim()} MiB ` +
        `(+${mib(shellRss - bareRss).trim()} MiB; goal ≤ +200); NIRAL at ${lateMemoryMs / 1000} s: ${mib(lateRss).trim()} MiB (+${mib(lateRss - bareRss).trim()} MiB)`,
    );
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error: unknown) => {
  process.stderr.write(`startup bench: ${error instanceof Error ? error.message : String(error)}\n`);
  process.exit(1);
});
