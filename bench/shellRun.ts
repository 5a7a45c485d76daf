// Starting and stopping a window for the shell's benchmarks, and reading the
// report its test build writes (one JSON object per line).
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import net from "node:net";
import path from "node:path";
import { readOr, sleep } from "./shellProcesses";

export const runLimitMs = 60_000;

/** The port the benchmarks' test backend plays the backend on. */
export const backendPort = 4317;

/**
 * What a window benchmark run as `<script> <niral_startup_probe> [rounds]` was
 * given; when it is not a probe and a whole number of rounds, says its usage
 * and ends.
 */
export function probeAndRounds(script: string, defaultRounds = 3): { probe: string; rounds: number } {
  const [probe, roundsText = String(defaultRounds)] = process.argv.slice(2);
  const rounds = Number(roundsText);
  if (!probe || !existsSync(probe) || !Number.isInteger(rounds) || rounds < 1) {
    process.stderr.write(`usage: ${script} <niral_startup_probe> [rounds ≥ 1]\n`);
    process.exit(64);
  }
  return { probe, rounds };
}

/** Ends the benchmark `name` when something already listens on the backend's port, where its windows would meet it. */
export async function requireFreeBackendPort(name: string): Promise<void> {
  if (await portAnswers(backendPort)) {
    process.stderr.write(`${name}: something listens on 127.0.0.1:${backendPort}; stop it first\n`);
    process.exit(1);
  }
}

export function portAnswers(port: number): Promise<boolean> {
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

export interface ReportLine {
  event?: string;
  at?: number;
  /** The baseline's: when its page's navigation began. */
  navigationAt?: number;
  /** A step's number and what its script returned, or why it failed. */
  step?: number;
  result?: unknown;
  error?: string;
  page?: {
    firstFrameAt?: number | null;
    firstDrawAt?: number | null;
    loadedAt?: number | null;
    timeOrigin?: number;
    glMs?: number;
    programs?: number;
    source?: string | null;
  };
}

export function reportLines(file: string): ReportLine[] {
  return readOr(file, "")
    .split("\n")
    .filter((line) => line.trim() !== "")
    .map((line) => JSON.parse(line) as ReportLine);
}

export interface Started {
  pid: number;
  startedAt: number;
  exited: Promise<void>;
  child: ReturnType<typeof spawn>;
}

export function start(program: string, env: NodeJS.ProcessEnv): Started {
  const startedAt = Date.now();
  const child = spawn(program, [], { detached: true, stdio: "ignore", env: { ...process.env, ...env } });
  const pid = child.pid;
  if (pid === undefined) throw new Error(`cannot start ${program}`);
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  return { pid, startedAt, exited, child };
}

/** A window of the test build opened on one page address, with its report and the folder its steps are put in. */
export interface PageWindow {
  started: Started;
  report: string;
  steps: string;
}

/**
 * Starts the test build on `page` (an address of the page, switches and
 * all) with its report and steps under `scratch`, named `name`, the data of
 * `dataHome`, no watchdog and no backend of its own to start.
 */
export function startPageWindow(probe: string, scratch: string, dataHome: string, name: string, page: string, env: NodeJS.ProcessEnv = {}): PageWindow {
  const report = path.join(scratch, `${name}.jsonl`);
  const steps = path.join(scratch, `${name}-steps`);
  mkdirSync(steps);
  const started = start(probe, {
    XDG_DATA_HOME: dataHome,
    NIRAL_TEST_REPORT: report,
    NIRAL_TEST_PAGE: page,
    NIRAL_TEST_STEPS: steps,
    NIRAL_TEST_WATCHDOG: "0",
    CALVORNA_SERVER_DIR: path.join(scratch, "sin-backend"),
    ...env,
  });
  return { started, report, steps };
}

export async function stop(started: Started): Promise<void> {
  try {
    process.kill(started.pid, "SIGTERM");
  } catch {
    return;
  }
  const ended = await Promise.race([started.exited.then(() => true), sleep(10_000).then(() => false)]);
  if (!ended) process.kill(-started.pid, "SIGKILL");
  // Let the web processes go before the next start.
  await sleep(500);
}

/** The first value `pick` finds in the report, waiting for it at most `limitMs`; fails when the window ends first. */
export async function waitFor<T>(started: Started, report: string, pick: (line: ReportLine) => T | null, limitMs = runLimitMs): Promise<T> {
  const deadline = Date.now() + limitMs;
  for (;;) {
    if (Date.now() > deadline) throw new Error(`nothing shown within ${limitMs} ms`);
    const { exitCode, signalCode } = started.child;
    if (exitCode !== null || signalCode !== null) throw new Error(`the window ended (${signalCode ?? `code ${exitCode}`})`);
    await sleep(20);
    for (const line of reportLines(report)) {
      const found = pick(line);
      if (found !== null) return found;
    }
  }
}

/** Runs the body of an async function in the window's page as step `number` and returns what it returned. */
export async function runStep(started: Started, report: string, folder: string, number: number, script: string, limitMs = runLimitMs): Promise<unknown> {
  writeFileSync(path.join(folder, `${number}.json`), JSON.stringify({ script }));
  const line = await waitFor(started, report, (l: ReportLine) => (l.event === "step" && l.step === number ? l : null), limitMs);
  if (line.error !== undefined) throw new Error(`step ${number}: ${line.error}`);
  return line.result;
}
