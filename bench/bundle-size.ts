// Bundle size: builds the page into a throw-away folder with the project's
// Vite configuration and prints the script's raw and brotli sizes, the limit
// the shell's asset table allows, and what each dependency (and each folder
// of our own code) contributes to the script. Asserts nothing.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { brotliCompressSync, constants as zlib } from "node:zlib";
import { build } from "vite";

const repoRoot = path.resolve(import.meta.dirname, "..");
const limits = { raw: 1_423_685, brotli: 355_418 };

/** The embedded assets are compressed at brotli's highest quality; measure the same way. */
function brotliSize(text: string | Buffer): number {
  return brotliCompressSync(text, {
    params: { [zlib.BROTLI_PARAM_QUALITY]: zlib.BROTLI_MAX_QUALITY, [zlib.BROTLI_PARAM_SIZE_HINT]: text.length },
  }).length;
}

/** "three", "@react-three/fiber" or, for our own code, "web/scene". */
export function contributorOf(moduleId: string): string {
  const id = moduleId.replace(/\\/g, "/").replace(/^\0/, "").split("?")[0];
  const inPackages = id.lastIndexOf("/node_modules/");
  if (inPackages >= 0) {
    const [first, second] = id.slice(inPackages + "/node_modules/".length).split("/");
    return first.startsWith("@") ? `${first}/${second}` : first;
  }
  const relative = path.relative(repoRoot, id).replace(/\\/g, "/");
  if (relative.startsWith("web/")) {
    const parts = relative.split("/");
    return parts.length > 2 ? `${parts[0]}/${parts[1]}` : "web";
  }
  return relative.startsWith("..") ? "(other)" : `(${relative.split("/")[0]})`;
}

interface Contribution {
  name: string;
  raw: number;
  brotli: number;
}

const base64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/** Decodes one line's segments of a source map: [generated column, source index] pairs, source index carried over lines. */
function* segments(mappings: string): Generator<{ line: number; column: number; source: number | null }> {
  let source = 0;
  const lines = mappings.split(";");
  for (let line = 0; line < lines.length; line++) {
    let column = 0;
    for (const segment of lines[line].split(",")) {
      if (!segment) continue;
      const fields: number[] = [];
      let value = 0;
      let shift = 0;
      for (const char of segment) {
        const digit = base64.indexOf(char);
        value += (digit & 31) << shift;
        if (digit & 32) {
          shift += 5;
        } else {
          fields.push(value & 1 ? -(value >>> 1) : value >>> 1);
          value = 0;
          shift = 0;
        }
      }
      column += fields[0];
      if (fields.length > 1) source += fields[1];
      yield { line, column, source: fields.length > 1 ? source : null };
    }
  }
}

/** Splits the minified script by the source each stretch of it came from, following its source map. */
function contributions(script: string, map: { sources: string[]; mappings: string }, mapDir: string): Contribution[] {
  const lines = script.split("\n");
  const textBy = new Map<string, string[]>();
  let previous: { line: number; column: number; source: number | null } | null = null;
  const attribute = (from: { line: number; column: number; source: number | null }, toColumn: number | null) => {
    if (from.line >= lines.length) return;
    const name = from.source === null ? "(glue)" : contributorOf(path.resolve(mapDir, map.sources[from.source]));
    const text = lines[from.line].slice(from.column, toColumn ?? undefined);
    const parts = textBy.get(name);
    if (parts) parts.push(text);
    else textBy.set(name, [text]);
  };
  // A stretch the map does not cover continues what came before it (lines inside a multi-line string, such as shader code).
  const lineStart = (line: number, toColumn: number) =>
    attribute({ line, column: 0, source: previous?.source ?? null }, toColumn);
  for (const current of segments(map.mappings)) {
    if (previous) attribute(previous, previous.line === current.line ? current.column : null);
    for (let line = previous ? previous.line + 1 : 0; line < current.line; line++) lineStart(line, Infinity);
    if (!previous || previous.line !== current.line) lineStart(current.line, current.column);
    previous = current;
  }
  if (previous) attribute(previous, null);
  for (let line = previous ? previous.line + 1 : 0; line < lines.length; line++) lineStart(line, Infinity);
  return [...textBy].map(([name, parts]) => {
    const text = parts.join("");
    return { name, raw: Buffer.byteLength(text), brotli: brotliSize(text) };
  });
}

const kb = (bytes: number) => `${(bytes / 1024).toFixed(1).padStart(8)} KiB`;

async function main() {
  const outDir = mkdtempSync(path.join(os.tmpdir(), "niral-bundle-"));
  try {
    await build({
      configFile: path.join(repoRoot, "vite.config.ts"),
      logLevel: "warn",
      build: { outDir, emptyOutDir: true, sourcemap: true },
    });
    const assets = path.join(outDir, "assets");
    const scripts = readdirSync(assets).filter((name) => name.endsWith(".js"));
    const files = readdirSync(outDir, { recursive: true, withFileTypes: true }).filter(
      (entry) => entry.isFile() && !entry.name.endsWith(".map"),
    );
    // The source map is only for this count: its reference comment is no part of the shipped script.
    const script = Buffer.from(readFileSync(path.join(assets, scripts[0]), "utf8").replace(/\n\/\/# sourceMappingURL=.*\s*$/, ""));
    const raw = script.length;
    const brotli = brotliSize(script);

    console.log(`page files: ${files.length} (${files.map((f) => f.name).join(", ")})`);
    console.log(`script: ${raw} bytes raw, ${brotli} bytes brotli`);
    console.log(
      `limit:  ${limits.raw} bytes raw (${((raw / limits.raw) * 100).toFixed(1)}% used), ` +
        `${limits.brotli} bytes brotli (${((brotli / limits.brotli) * 100).toFixed(1)}% used)`,
    );
    console.log("\ncontributions to the script (bytes of the minified script by source; brotli of each part alone):");
    const map = JSON.parse(readFileSync(path.join(assets, `${scripts[0]}.map`), "utf8"));
    const rows = contributions(script.toString("utf8"), map, assets).sort((a, b) => b.raw - a.raw);
    for (const row of rows) {
      console.log(`  ${row.name.padEnd(28)} ${kb(row.raw)} raw ${kb(row.brotli)} brotli  ${((row.raw / raw) * 100).toFixed(1).padStart(5)}%`);
    }
  } finally {
    rmSync(outDir, { recursive: true, force: true });
  }
}

await main();
