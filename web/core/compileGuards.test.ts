// What the compiler refuses, shown on the real sources: each case changes one
// file the way a maintainer might (a field added to a record's check, an
// event type added to the table) and compiles the page's core again, in
// memory, with the project's own settings. A record's type is read off its
// check, the snapshot's cleaning names every part of it, and the reducer
// has a case for every event type, so each change must be pointed at where
// the rest of the work is.

import { readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const repository = fileURLToPath(new URL("../..", import.meta.url));
const core = join(repository, "web/core");
const fixture = join(core, "compileGuardsFixture.ts");

// Values of a record and of an event, written as the page writes them.
const fixtureText = `
import type { EventOf } from "./events";
import type { Floor } from "./records";
export const floor: Floor = { id: "f1", name: "Piso", slug: "piso", color: "#4A7FC1", rootPath: "C:\\\\dev", level: 1, status: "active", createdAt: "" };
export const state: EventOf<"agent.state"> = { type: "agent.state", ts: "", agentId: "a1", state: "idle" };
`;

function compilerOptions(): ts.CompilerOptions {
  const parsed = ts.getParsedCommandLineOfConfigFile(join(repository, "tsconfig.json"), {}, {
    ...ts.sys,
    onUnRecoverableConfigFileDiagnostic: (diagnostic) => {
      throw new Error(ts.flattenDiagnosticMessageText(diagnostic.messageText, "\n"));
    },
  });
  if (!parsed) throw new Error("tsconfig.json could not be read");
  return parsed.options;
}

const options = compilerOptions();
// Files that no case changes are parsed once for every compilation.
const parsedFiles = new Map<string, ts.SourceFile>();

/** The errors in the core's reducer, its event check and the fixture, with one file's text replaced. */
function errorsWith(changed: { file: string; text: string } | null): string[] {
  const texts = new Map<string, string>([[fixture, fixtureText]]);
  if (changed) texts.set(join(repository, changed.file), changed.text);
  const host = ts.createCompilerHost(options);
  const readFile = host.readFile.bind(host);
  const fileExists = host.fileExists.bind(host);
  host.fileExists = (name) => texts.has(name) || fileExists(name);
  host.readFile = (name) => texts.get(name) ?? readFile(name);
  host.getSourceFile = (name, languageVersion) => {
    const text = texts.get(name);
    if (text !== undefined) return ts.createSourceFile(name, text, languageVersion, true);
    let parsed = parsedFiles.get(name);
    if (!parsed) {
      const onDisk = readFile(name);
      if (onDisk === undefined) return undefined;
      parsed = ts.createSourceFile(name, onDisk, languageVersion, true);
      parsedFiles.set(name, parsed);
    }
    return parsed;
  };
  const checked = [join(core, "reducer.ts"), join(core, "eventCheck.ts"), fixture];
  const program = ts.createProgram({ rootNames: checked, options, host });
  return checked.flatMap((name) =>
    ts.getPreEmitDiagnostics(program, program.getSourceFile(name)).map((diagnostic) => {
      const where = diagnostic.file ? relative(repository, diagnostic.file.fileName) : "?";
      return `${where}: ${ts.flattenDiagnosticMessageText(diagnostic.messageText, " ")}`;
    }),
  );
}

/** One source file with `insert` put after `anchor`, or `anchor` removed when `insert` is null. */
function edited(file: string, anchor: string, insert: string | null): { file: string; text: string } {
  const text = readFileSync(join(repository, file), "utf8");
  if (!text.includes(anchor)) throw new Error(`${file} no longer holds ${JSON.stringify(anchor)}: update this case`);
  return { file, text: text.replace(anchor, insert === null ? "" : anchor + insert) };
}

describe("the compiler points at every place a change of a record or an event needs", { timeout: 180_000 }, () => {
  it("compiles the sources as they are", () => {
    expect(errorsWith(null)).toEqual([]);
  });

  it.each([
    [
      "a field added to a record's check is asked of every record the page writes",
      edited("web/core/records.ts", "const floor = shape({\n", "  floorManager: text,\n"),
      /^web\/core\/compileGuardsFixture\.ts: Property 'floorManager' is missing/,
    ],
    [
      "a field taken out of a record's check is gone from its type",
      edited("web/core/records.ts", "  slug: text,\n", null),
      /^web\/core\/compileGuardsFixture\.ts: Object literal may only specify known properties, and 'slug' does not exist/,
    ],
    [
      "a field added to an event's check is asked of every event the page writes",
      edited("web/core/events.ts", `"agent.state": { agentId: text,`, " reason: text,"),
      /^web\/core\/compileGuardsFixture\.ts: Property 'reason' is missing/,
    ],
    [
      "an event type added to the table needs its case in the reducer",
      edited("web/core/events.ts", "  notice: { text },\n", `  "agent.exploded": { agentId: text },\n`),
      /^web\/core\/reducer\.ts: Argument of type '\{ type: "agent\.exploded";.*' is not assignable to parameter of type 'never'/,
    ],
    [
      "a part added to the snapshot needs its rule in the snapshot's cleaning",
      edited("web/core/events.ts", "  setup: optional(is.setup),\n", "  notes: optional(listOf(text)),\n"),
      /^web\/core\/eventCheck\.ts: Property 'notes' is missing/,
    ],
  ])("%s", (_name, change, error) => {
    expect(errorsWith(change)).toEqual([expect.stringMatching(error)]);
  });
});
