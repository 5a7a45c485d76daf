// Resident memory and processor time of a process tree (a window and its web,
// network and GPU processes), read from /proc, for the shell's benchmarks.
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";

export interface ProcessMemory {
  name: string;
  rssKiB: number;
  pssKiB: number;
}

export function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export function readOr(file: string, fallback: string): string {
  try {
    return readFileSync(file, "utf8");
  } catch {
    return fallback;
  }
}

// The process and every process below it (the web, network and GPU processes).
export function processTree(root: number): number[] {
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

export function memoryOf(root: number): ProcessMemory[] {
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

export function mib(kib: number): string {
  return (kib / 1024).toFixed(1).padStart(7);
}

// Folds the processes of one sample into one row per process name.
export function byName(memory: ProcessMemory[]): ProcessMemory[] {
  const rows = new Map<string, ProcessMemory>();
  for (const entry of memory) {
    const row = rows.get(entry.name) ?? { name: entry.name, rssKiB: 0, pssKiB: 0 };
    row.rssKiB += entry.rssKiB;
    row.pssKiB += entry.pssKiB;
    rows.set(entry.name, row);
  }
  return [...rows.values()];
}

const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim()) || 100;

/** Processor time a process has used so far (all its threads), in seconds. */
export function cpuSeconds(pid: number): number {
  const stat = readOr(`/proc/${pid}/stat`, "");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  // utime and stime are the 14th and 15th fields, counted from the pid.
  return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
}

/** The name of the program a process runs. */
export function programOf(pid: number): string {
  return path.basename(readOr(`/proc/${pid}/cmdline`, "").split("\0")[0] ?? "");
}
