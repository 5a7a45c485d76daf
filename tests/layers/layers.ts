// The folders of the program and the one direction in which they may import.
// A folder may import only folders of the ranks below its own; folders of one
// rank are peers that never import each other, so what two of them share sits
// lower down. Files of one folder import each other freely, as long as no
// circle of files forms.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, normalize, relative } from "node:path";

export interface Layering {
  /**
   * Top to bottom, one rank after another: a folder alone or a list of peers.
   * The folder a file belongs to is the first path segment below `root`.
   */
  ranks: readonly (string | readonly string[])[];
  root: string;
}

/**
 * The page: main → frame → the four features (the desktop's, management, the
 * agents' work and the building, unordered among themselves) → the controls
 * they share → core → the shell bridge.
 */
export const pageLayering: Layering = {
  root: "web",
  ranks: ["main", "frame", ["desktop", "manage", "work", "scene"], "controls", "core", "bridge"],
};

/** The shell: the application → its configuration → the desktop-framework layer. */
export const shellLayering: Layering = {
  root: "",
  ranks: ["shell", "config", "platform"],
};

const foldersOf = (rank: string | readonly string[]): readonly string[] => (typeof rank === "string" ? [rank] : rank);

/** The rank of a folder, counted from the top, or -1 for a folder outside the layering. */
function rankOf(folder: string, layering: Layering): number {
  return layering.ranks.findIndex((rank) => foldersOf(rank).includes(folder));
}

/** Import graph: each file (relative to the repository) and the files it imports. */
export type ImportGraph = ReadonlyMap<string, readonly string[]>;

/**
 * Test files and the helpers that only tests use sit above every layer: they
 * mount the frame around what they test. They are not part of the program,
 * and neither is anything under `tests/`.
 */
export function isTestCode(file: string): boolean {
  return (
    file.startsWith("tests/") ||
    /(\.test\.tsx?|_test\.cc)$/.test(file) ||
    /(^|\/)(testing|\w*(Testing|Fixtures?))\.tsx?$/.test(file)
  );
}

function folderOf(file: string, layering: Layering): string | undefined {
  const inside = layering.root ? relative(layering.root, file) : file;
  if (inside.startsWith("..")) return undefined;
  const parts = inside.split("/");
  if (parts.length === 1) return layering.root ? "main" : undefined;
  return rankOf(parts[0], layering) >= 0 ? parts[0] : undefined;
}

/** Every import that runs against the layering, and every circle of files, as readable lines. */
export function layeringFaults(graph: ImportGraph, layering: Layering): string[] {
  const faults: string[] = [];
  const product = [...graph.keys()].filter((file) => !isTestCode(file) && folderOf(file, layering) !== undefined);
  for (const file of product) {
    for (const target of graph.get(file) ?? []) {
      if (isTestCode(target)) {
        faults.push(`${file} imports ${target}, which only tests may use`);
        continue;
      }
      const from = folderOf(file, layering)!;
      const to = folderOf(target, layering);
      if (to === undefined || to === from) continue;
      const [fromRank, toRank] = [rankOf(from, layering), rankOf(to, layering)];
      if (toRank < fromRank) faults.push(`${file} imports ${target}: ${from} sits below ${to}`);
      if (toRank === fromRank) {
        faults.push(`${file} imports ${target}: ${from} and ${to} are peers, which share only through the folders below them`);
      }
    }
  }
  for (const circle of circlesOfFiles(graph, new Set(product))) {
    faults.push(`circle of imports: ${[...circle, circle[0]].join(" → ")}`);
  }
  return faults;
}

/** The strongly connected groups of more than one file (or a file importing itself), each as one circle. */
function circlesOfFiles(graph: ImportGraph, files: ReadonlySet<string>): string[][] {
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const circles: string[][] = [];
  let next = 0;
  const visit = (file: string) => {
    index.set(file, next);
    low.set(file, next);
    next += 1;
    stack.push(file);
    onStack.add(file);
    for (const target of graph.get(file) ?? []) {
      if (!files.has(target)) continue;
      if (!index.has(target)) {
        visit(target);
        low.set(file, Math.min(low.get(file)!, low.get(target)!));
      } else if (onStack.has(target)) {
        low.set(file, Math.min(low.get(file)!, index.get(target)!));
      }
    }
    if (low.get(file) !== index.get(file)) return;
    const group: string[] = [];
    for (;;) {
      const member = stack.pop()!;
      onStack.delete(member);
      group.push(member);
      if (member === file) break;
    }
    if (group.length > 1 || (graph.get(file) ?? []).includes(file)) circles.push(circleThrough(graph, group));
  };
  for (const file of [...files].sort()) if (!index.has(file)) visit(file);
  return circles;
}

/** One concrete circle inside a strongly connected group, starting at its first file by name. */
function circleThrough(graph: ImportGraph, group: string[]): string[] {
  const members = new Set(group);
  const start = [...group].sort()[0];
  const cameFrom = new Map<string, string>();
  const queue = [start];
  while (queue.length > 0) {
    const file = queue.shift()!;
    for (const target of graph.get(file) ?? []) {
      if (!members.has(target)) continue;
      if (target === start) {
        const path = [file];
        while (path[0] !== start) path.unshift(cameFrom.get(path[0])!);
        return path;
      }
      if (!cameFrom.has(target)) {
        cameFrom.set(target, file);
        queue.push(target);
      }
    }
  }
  return group;
}

function filesUnder(folder: string, pattern: RegExp): string[] {
  const found: string[] = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) found.push(...filesUnder(path, pattern));
    else if (pattern.test(entry.name)) found.push(path);
  }
  return found;
}

const moduleSuffixes = ["", ".ts", ".tsx", "/index.ts", "/index.tsx"];

/** The page's import graph from its sources' relative imports (static, dynamic and re-exports). */
export function pageImportGraph(repository: string): Map<string, string[]> {
  const graph = new Map<string, string[]>();
  const specifiers = /(?:\bfrom\s*|\bimport\s*\(?\s*)["'](\.{1,2}\/[^"']+)["']/g;
  for (const path of filesUnder(join(repository, "web"), /\.tsx?$/)) {
    const file = relative(repository, path);
    const targets: string[] = [];
    for (const [, specifier] of readFileSync(path, "utf8").matchAll(specifiers)) {
      const base = normalize(join(dirname(file), specifier));
      const resolved = moduleSuffixes.map((suffix) => base + suffix).find((candidate) => isFile(join(repository, candidate)));
      targets.push(resolved ?? base);
    }
    graph.set(file, targets);
  }
  return graph;
}

/**
 * The shell's include graph from its sources' includes that name a file of the
 * repository. The repository's root is on the include path, so an include in
 * angle brackets reaches its files as surely as a quoted one; only a quoted
 * one is also looked up beside the including file.
 */
export function shellIncludeGraph(repository: string): Map<string, string[]> {
  const graph = new Map<string, string[]>();
  const includes = /^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)/gm;
  for (const top of shellLayering.ranks.flatMap(foldersOf)) {
    for (const path of filesUnder(join(repository, top), /\.(cc|h)$/)) {
      const file = relative(repository, path);
      graph.set(file, shellIncludeTargets(repository, file, readFileSync(path, "utf8").matchAll(includes)));
    }
  }
  return graph;
}

function shellIncludeTargets(repository: string, file: string, includes: Iterable<RegExpMatchArray>): string[] {
  const targets: string[] = [];
  for (const [, quoted, angled] of includes) {
    const named = quoted ?? angled;
    const fromRoot = normalize(named);
    const beside = normalize(join(dirname(file), named));
    if (isFile(join(repository, fromRoot))) targets.push(fromRoot);
    else if (quoted !== undefined && isFile(join(repository, beside))) targets.push(beside);
  }
  return targets;
}

function isFile(path: string): boolean {
  return existsSync(path) && statSync(path).isFile();
}
