// The page and the shell agree on every command the page calls: the shell
// grants it to each window whose page calls it and one of its plugins
// implements it. Both are read from the shell's sources, so a command added
// to the page's table, or taken out of a permission set or a plugin, fails
// here before it fails in a window.

import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { shellCommands, type ShellWindow } from "./shellCommands";

const repository = fileURLToPath(new URL("../..", import.meta.url));
const read = (file: string) => readFileSync(join(repository, file), "utf8");

function filesUnder(folder: string, keep: (file: string) => boolean): string[] {
  return readdirSync(join(repository, folder), { recursive: true, encoding: "utf8" })
    .map((file) => join(folder, file))
    .filter(keep)
    .sort();
}

const withoutComments = (source: string) => source.replace(/\/\/[^\n]*/g, "");

type Braced = string | Braced[];

/** The strings and brace lists of a C++ initialiser, as nested arrays; anything else is dropped. */
function bracedValues(source: string): Braced[] {
  const root: Braced[] = [];
  const open: Braced[][] = [root];
  for (const [token] of source.matchAll(/"(?:[^"\\]|\\.)*"|[{}]/g)) {
    const current = open[open.length - 1]!;
    if (token === "{") {
      const list: Braced[] = [];
      current.push(list);
      open.push(list);
    } else if (token === "}") {
      open.pop();
    } else {
      current.push(JSON.parse(token) as string);
    }
  }
  return root;
}

const texts = (value: Braced | undefined): string[] =>
  Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : [];

/** The command names each window may call, as `config/permission_sets.cc` grants them. */
function grantedCommands(): Map<string, Set<string>> {
  const source = withoutComments(read("config/permission_sets.cc"));
  const start = source.indexOf("static const std::vector<PermissionSet> sets =");
  const end = source.indexOf("};", start);
  expect(start, "the permission sets' table in config/permission_sets.cc").toBeGreaterThan(-1);
  const [sets] = bracedValues(source.slice(start, end + 1));
  const granted = new Map<string, Set<string>>();
  for (const set of Array.isArray(sets) ? sets : []) {
    if (!Array.isArray(set)) continue;
    const [, windows, allows] = set;
    for (const entry of Array.isArray(allows) ? allows : []) {
      if (!Array.isArray(entry)) continue;
      const [group, commands] = entry;
      for (const command of texts(commands)) {
        for (const window of texts(windows)) {
          const names = granted.get(window) ?? new Set<string>();
          names.add(`plugin:${String(group)}|${command}`);
          granted.set(window, names);
        }
      }
    }
  }
  return granted;
}

/**
 * The command names the shell's plugins implement. A plugin names its group
 * in `name() const override { return "…"; }` and lists its commands in the
 * body of `commands()` that follows, in its header and source read together.
 */
function implementedCommands(): Set<string> {
  const isSource = (file: string) => /\.(cc|h)$/.test(file) && !file.endsWith("_test.cc");
  const sources = [...filesUnder("platform", isSource), ...filesUnder("shell", isSource)];
  const units = new Map<string, string>();
  for (const file of sources) {
    const unit = file.replace(/\.(cc|h)$/, "");
    const text = withoutComments(read(file));
    units.set(unit, file.endsWith(".h") ? text + (units.get(unit) ?? "") : (units.get(unit) ?? "") + text);
  }
  const implemented = new Set<string>();
  const declaration =
    /name\(\) const override \{\s*return "([^"]+)";\s*\}|commands\(\)(?: override)? \{([\s\S]*?)\n {0,2}\}\n/g;
  const commandName = /\.name = "([^"]+)"|\{"([^"]+)", CommandThread::|window_command\(\s*"([^"]+)"/g;
  for (const text of units.values()) {
    let group: string | null = null;
    for (const [, named, body] of text.matchAll(declaration)) {
      if (named !== undefined) {
        group = named;
        continue;
      }
      if (group === null || body === undefined) continue;
      for (const found of body.matchAll(commandName)) {
        implemented.add(`plugin:${group}|${found[1] ?? found[2] ?? found[3]}`);
      }
    }
  }
  return implemented;
}

const pageCommands = Object.entries(shellCommands).map(([name, command]) => ({
  name,
  windows: command.windows as readonly ShellWindow[],
}));

describe("the page's shell commands", () => {
  it("are granted to every window whose page calls them", () => {
    const granted = grantedCommands();
    expect([...granted.keys()].sort(), "the windows of the permission sets").toEqual(["compacto", "main"]);
    const refused = pageCommands.flatMap(({ name, windows }) =>
      windows.filter((window) => !granted.get(window)?.has(name)).map((window) => `${name} from "${window}"`),
    );
    expect(refused, "commands the page calls that its window may not call").toEqual([]);
  });

  it("are each implemented by a plugin of the shell", () => {
    const implemented = implementedCommands();
    // The reading of the plugins' sources finds what the shell is known to offer.
    expect(implemented).toContain("plugin:backend|status");
    expect(implemented).toContain("plugin:window|set_focus");
    expect(implemented).toContain("plugin:global-shortcut|register");
    const missing = pageCommands.map(({ name }) => name).filter((name) => !implemented.has(name));
    expect(missing, "commands the page calls that no plugin implements").toEqual([]);
  });

  it("are called only through the table's call function", () => {
    const isPageSource = (file: string) => /\.tsx?$/.test(file) && !/\.test\.tsx?$/.test(file);
    const bridgeOwner = "web/bridge/shell.ts";
    const direct = filesUnder("web", isPageSource)
      .filter((file) => file !== bridgeOwner)
      .filter((file) => /\.invoke\s*[(<]|\[\s*["'`]invoke["'`]\s*\]/.test(read(file)));
    expect(direct, "page files that call the bridge's invoke directly").toEqual([]);
  });
});
