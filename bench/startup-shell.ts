// Start-up of the desktop shell: the time from the start of the process to the
// page's first rendered frame (the animation frame after its first WebGL draw),
// and the resident memory of the shell and its web processes a few seconds
// later, with the page on the simulator. Prints figures, asserts nothing.
//
// Runs the test build of the entry, which is the program plus a page script
// that notes the first frame. Needs a display with a window manager; the
// wrapper bench/startup-shell.sh provides both:
//   bash scripts/build-shell.sh && bash bench/startup-shell.sh [runs]
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";

const runLimitMs = 60_000;
const settleMs = 3_000;

interface ProcessMemory {
  name: string;
  rssKiB: number;
  pssKiB: number;
}

interface Run {
  readyMs: number;
  startupMs: number;
  memory: ProcessMemory[];
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function readOr(file: string, fallback: string): string {
  try {
    return readFileSync(file, "utf8");
  } catch {
    return fallback;
  }
}

function portAnswers(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const socket = net.connect({ host: "127.0.0.1", port });
    socket.setTimeout(300);
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
    socket.once("timeout", () => {
      socket.destroy();
      resolve(false);
    });
  });
}

// The process and every process below it (the web, network and GPU processes).
function processTree(root: number): number[] {
  const children = new Map<number, number[]>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = readOr(`/proc/${entry}/stat`, "");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const parent = Number(fields[1]);
    if (!Number.isInteger(parent)) continue;
    children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
  }
  const tree: number[] = [];
  const pending = [root];
  while (pending.length > 0) {
    const pid = pending.pop() as number;
    tree.push(pid);
    pending.push(...(children.get(pid) ?? []));
  }
  return tree;
}

function kibField(text: string, field: string): number {
  const match = new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(text);
  return match ? Number(match[1]) : 0;
}

function memoryOf(root: number): ProcessMemory[] {
  return processTree(root).map((pid) => {
    const status = readOr(`/proc/${pid}/status`, "");
    const program = readOr(`/proc/${pid}/cmdline`, "").split("\0")[0];
    return {
      name: program ? path.basename(program) : String(pid),
      rssKiB: kibField(status, "VmRSS"),
      pssKiB: kibField(readOr(`/proc/${pid}/smaps_rollup`, ""), "Pss"),
    };
  });
}

interface ReportLine {
  event?: string;
  at?: number;
  page?: { firstFrameAt?: number | null; source?: string | null };
}

function reportLines(file: string): ReportLine[] {
  return readOr(file, "")
    .split("\n")
    .filter((line) => line.trim() !== "")
    .map((line) => JSON.parse(line) as ReportLine);
}

async function oneRun(probe: string, scratch: string, dataHome: string): Promise<Run> {
  const report = path.join(scratch, `report-${Date.now()}.jsonl`);
  const startedAt = Date.now();
  const child = spawn(probe, [], {
    detached: true,
    stdio: "ignore",
    env: {
      ...process.env,
      XDG_DATA_HOME: dataHome,
      NIRAL_TEST_REPORT: report,
      CALVORNA_SERVER_DIR: path.join(scratch, "sin-backend"),
    },
  });
  const pid = child.pid;
  if (pid === undefined) throw new Error(`cannot start ${probe}`);
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  try {
    let firstFrameAt: number | null = null;
    let readyAt: number | null = null;
    const deadline = startedAt + runLimitMs;
    while (firstFrameAt === null) {
      if (Date.now() > deadline) throw new Error(`no first frame within ${runLimitMs} ms`);
      if (child.exitCode !== null) throw new Error(`the shell ended with code ${child.exitCode}`);
      await sleep(20);
      for (const line of reportLines(report)) {
        if (line.event === "ready" && typeof line.at === "number") readyAt = line.at;
        const at = line.page?.firstFrameAt;
        if (typeof at === "number") firstFrameAt = at;
      }
    }
    await sleep(settleMs);
    const memory = memoryOf(pid);
    return {
      readyMs: (readyAt ?? Number.NaN) - startedAt,
      startupMs: Math.round(firstFrameAt - startedAt),
      memory,
    };
  } finally {
    process.kill(pid, "SIGTERM");
    const ended = await Promise.race([exited.then(() => true), sleep(10_000).then(() => false)]);
    if (!ended) process.kill(-pid, "SIGKILL");
  }
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function mib(kib: number): string {
  return (kib / 1024).toFixed(1).padStart(7);
}

// Folds the processes of one run into one row per process name.
function byName(memory: ProcessMemory[]): ProcessMemory[] {
  const rows = new Map<string, ProcessMemory>();
  for (const entry of memory) {
    const row = rows.get(entry.name) ?? { name: entry.name, rssKiB: 0, pssKiB: 0 };
    row.rssKiB += entry.rssKiB;
    row.pssKiB += entry.pssKiB;
    rows.set(entry.name, row);
  }
  return [...rows.values()];
}

async function main(): Promise<void> {
  const [probe, runsText = "5"] = process.argv.slice(2);
  const runs = Number(runsText);
  if (!probe || !existsSync(probe) || !Number.isInteger(runs) || runs < 1) {
    process.stderr.write("usage: startup-shell.ts <niral_startup_probe> [runs]\n");
    process.exit(64);
  }
  if (await portAnswers(4317)) {
    process.stderr.write("startup bench: something listens on 127.0.0.1:4317; stop it first\n");
    process.exit(1);
  }
  const scratch = mkdtempSync(path.join(os.tmpdir(), "niral-startup-bench-"));
  const dataHome = path.join(scratch, "data");
  mkdirSync(dataHome);
  try {
    const results: Run[] = [];
    for (let i = 0; i < runs; i++) results.push(await oneRun(probe, scratch, dataHome));

    // The first run starts with an empty data folder; the others find the
    // webview's caches and local storage of the runs before.
    const times = results.map((run) => run.startupMs);
    const warm = times.slice(1);
    console.log(`Shell start-up (process start to the page's first rendered frame), ${runs} runs`);
    console.log(`  first start (empty data folder): ${times[0]} ms`);
    if (warm.length > 0) {
      console.log(
        `  later starts: median ${median(warm)} ms (min ${Math.min(...warm)}, max ${Math.max(...warm)})`,
      );
    }
    console.log(`  every run: ${times.join(", ")} ms`);
    const ready = results.map((run) => run.readyMs);
    console.log(
      `  of which to the event loop's Ready (window created, backend probed): median ${median(ready)} ms`,
    );

    const last = byName(results[results.length - 1].memory);
    console.log(`Resident memory ${settleMs / 1000} s after the first frame (last run, MiB)`);
    console.log(`  ${"process".padEnd(24)}    RSS     PSS`);
    for (const row of last) console.log(`  ${row.name.padEnd(24)}${mib(row.rssKiB)} ${mib(row.pssKiB)}`);
    const total = last.reduce((sum, row) => ({ rss: sum.rss + row.rssKiB, pss: sum.pss + row.pssKiB }), {
      rss: 0,
      pss: 0,
    });
    console.log(`  ${"total".padEnd(24)}${mib(total.rss)} ${mib(total.pss)}`);
    console.log("  (RSS counts shared libraries once per process; PSS shares them out)");
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}

main().catch((error: unknown) => {
  process.stderr.write(`startup bench: ${error instanceof Error ? error.message : String(error)}\n`);
  process.exit(1);
});
