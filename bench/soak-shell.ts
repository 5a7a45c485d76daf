// A long run of the large simulated building ("/?sim&perf", 36 agents) in the
// desktop shell: the resident memory of every process of the shell, sampled
// at a fixed interval, and each process's growth after the warm-up. After the
// warm-up the figures should stay flat. Prints figures, asserts nothing.
//
// Runs the test build of the entry on a display with a window manager; the
// wrapper bench/soak-shell.sh provides both:
//   bash scripts/build-shell.sh && bash bench/soak-shell.sh [minutes] [seconds between samples]
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { byName, memoryOf, mib, readOr, sleep, type ProcessMemory } from "./shellProcesses";

const warmUpShare = 0.2;

interface Sample {
  atMs: number;
  rows: ProcessMemory[];
}

// Least-squares slope of the points, in units of y per unit of x.
function slope(points: Array<[number, number]>): number {
  const n = points.length;
  if (n < 2) return Number.NaN;
  const meanX = points.reduce((sum, [x]) => sum + x, 0) / n;
  const meanY = points.reduce((sum, [, y]) => sum + y, 0) / n;
  let num = 0;
  let den = 0;
  for (const [x, y] of points) {
    num += (x - meanX) * (y - meanY);
    den += (x - meanX) ** 2;
  }
  return den === 0 ? Number.NaN : num / den;
}

// The web process's memory rises and falls with the script engine's full
// collections, minutes apart, so a slope over a short stretch can mislead:
// the highest sample of each quarter after the warm-up shows whether the
// peaks themselves climb.
function printQuarterPeaks(settled: Sample[], names: string[]): void {
  const quarters = 4;
  if (settled.length < quarters) return;
  const size = Math.ceil(settled.length / quarters);
  const spans = Array.from({ length: quarters }, (_, i) => settled.slice(i * size, (i + 1) * size)).filter((span) => span.length > 0);
  console.log("Highest sample in each quarter after the warm-up, MiB:");
  const peak = (span: Sample[], pick: (sample: Sample) => number) => mib(Math.max(...span.map(pick))).trim().padStart(8);
  for (const name of names) {
    const pick = (sample: Sample) => sample.rows.find((row) => row.name === name)?.rssKiB ?? 0;
    console.log(`  ${name.padEnd(24)} ${spans.map((span) => peak(span, pick)).join(" ")}`);
  }
  const total = (sample: Sample) => sample.rows.reduce((sum, row) => sum + row.rssKiB, 0);
  console.log(`  ${"total".padEnd(24)} ${spans.map((span) => peak(span, total)).join(" ")}`);
}

function pageSource(report: string): string | null {
  let source: string | null = null;
  for (const line of readOr(report, "").split("\n")) {
    if (line.trim() === "") continue;
    const parsed = JSON.parse(line) as { page?: { source?: string | null } };
    if (parsed.page?.source) source = parsed.page.source;
  }
  return source;
}

async function main(): Promise<void> {
  const [probe, minutesText = "120", intervalText = "60"] = process.argv.slice(2);
  const minutes = Number(minutesText);
  const intervalMs = Number(intervalText) * 1000;
  if (!probe || !existsSync(probe) || !(minutes > 0) || !(intervalMs >= 1000)) {
    process.stderr.write("usage: soak-shell.ts <niral_startup_probe> [minutes] [seconds between samples]\n");
    process.exit(64);
  }
  const scratch = mkdtempSync(path.join(os.tmpdir(), "niral-soak-bench-"));
  const dataHome = path.join(scratch, "data");
  mkdirSync(dataHome);
  const report = path.join(scratch, "report.jsonl");
  const child = spawn(probe, [], {
    detached: true,
    stdio: "ignore",
    env: {
      ...process.env,
      XDG_DATA_HOME: dataHome,
      NIRAL_TEST_REPORT: report,
      NIRAL_TEST_PAGE: "/?sim&perf",
      NIRAL_TEST_WATCHDOG: "0",
      // The probe looks at the page seldom: two hours of looking every 50 ms
      // would weigh in the memory this run is about.
      NIRAL_TEST_POLL_MS: "5000",
      CALVORNA_SERVER_DIR: path.join(scratch, "sin-backend"),
    },
  });
  const pid = child.pid;
  if (pid === undefined) throw new Error(`cannot start ${probe}`);
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  const startedAt = Date.now();
  const samples: Sample[] = [];
  try {
    console.log(`Long run of "/?sim&perf" in the shell: ${minutes} min, a sample every ${intervalMs / 1000} s (RSS, MiB)`);
    let header = false;
    let names: string[] = [];
    for (let next = startedAt + intervalMs; next <= startedAt + minutes * 60_000; next += intervalMs) {
      await sleep(next - Date.now());
      if (child.exitCode !== null || child.signalCode !== null) {
        throw new Error(`the shell ended (${child.signalCode ?? `code ${child.exitCode}`})`);
      }
      const rows = byName(memoryOf(pid));
      samples.push({ atMs: next - startedAt, rows });
      if (!header) {
        names = rows.map((row) => row.name);
        console.log(`  ${"minute".padStart(6)} ${names.map((name) => name.slice(0, 20).padStart(21)).join("")}   total`);
        header = true;
      }
      const cell = (name: string) => mib(rows.find((row) => row.name === name)?.rssKiB ?? 0).padStart(21);
      const total = rows.reduce((sum, row) => sum + row.rssKiB, 0);
      console.log(`  ${((next - startedAt) / 60_000).toFixed(1).padStart(6)} ${names.map(cell).join("")} ${mib(total)}`);
    }
    if (pageSource(report) !== "sim") console.log(`  (the page did not report the simulator as its source)`);

    const settled = samples.slice(Math.floor(samples.length * warmUpShare));
    console.log(`Growth after the warm-up (the first ${warmUpShare * 100}% of the samples left out), MiB per hour:`);
    const growth = (pick: (sample: Sample) => number) =>
      (slope(settled.map((sample) => [sample.atMs / 3_600_000, pick(sample) / 1024])) || 0).toFixed(1);
    for (const name of names) {
      console.log(`  ${name.padEnd(24)} ${growth((sample) => sample.rows.find((row) => row.name === name)?.rssKiB ?? 0).padStart(8)}`);
    }
    console.log(`  ${"total".padEnd(24)} ${growth((sample) => sample.rows.reduce((sum, row) => sum + row.rssKiB, 0)).padStart(8)}`);
    printQuarterPeaks(settled, names);
  } finally {
    if (child.exitCode === null && child.signalCode === null) process.kill(pid, "SIGTERM");
    const ended = await Promise.race([exited.then(() => true), sleep(10_000).then(() => false)]);
    if (!ended) process.kill(-pid, "SIGKILL");
    const reported = readOr(report, "");
    if (reported.includes('"watchdog"')) console.log("  (the shell's watchdog ended the run)");
    rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error: unknown) => {
  process.stderr.write(`soak bench: ${error instanceof Error ? error.message : String(error)}\n`);
  process.exit(1);
});
