import { afterEach, describe, expect, it } from "vitest";
import { commandArity, commandNames } from "./commandTable";
import type { CommandSet, QuerySet } from "./contract";
import { backendCommands, backendQueries, setBackend } from "./current";
import { answeredByBackend } from "./fallbacks";
import { queryNames } from "./queryTable";

/** A command set that only records what reaches it. */
function recordingCommands() {
  const calls: Array<{ name: string; args: unknown[] }> = [];
  const commands = Object.fromEntries(
    commandNames.map((name) => [name, (...args: unknown[]) => calls.push({ name, args })]),
  ) as unknown as CommandSet;
  return { commands, calls };
}

afterEach(() => setBackend(null));

describe("the command facade", () => {
  it("covers the 33 commands and the 10 queries", () => {
    expect(Object.keys(backendCommands)).toHaveLength(33);
    expect(Object.keys(backendQueries)).toHaveLength(10);
    expect(queryNames).toHaveLength(10);
  });

  it("forwards exactly the command's number of arguments to the current backend", () => {
    const { commands, calls } = recordingCommands();
    setBackend(commands);
    backendCommands.setAuth("plan");
    backendCommands.installHooks();
    backendCommands.resolveApproval("ap-1", true);
    // A caller outside the type system passing too many arguments.
    (backendCommands.archiveFloor as (...args: unknown[]) => void)("floor-1", "extra");

    expect(calls).toEqual([
      { name: "setAuth", args: ["plan", undefined] },
      { name: "installHooks", args: [] },
      { name: "resolveApproval", args: ["ap-1", true] },
      { name: "archiveFloor", args: ["floor-1"] },
    ]);
    expect(calls.map((call) => call.args.length)).toEqual([2, 0, 2, 1]);
  });

  it("drops a command in silence while no backend is current, and does not keep it for later", () => {
    expect(() => backendCommands.pauseAgent("agent-1")).not.toThrow();
    const { commands, calls } = recordingCommands();
    setBackend(commands);
    backendCommands.resumeAgent("agent-1");
    expect(calls).toEqual([{ name: "resumeAgent", args: ["agent-1"] }]);
  });

  it("has a wire length for every command of the set", () => {
    expect(Object.keys(commandArity).sort()).toEqual(Object.keys(backendCommands).sort());
  });
});

describe("the query facade", () => {
  it("answers every query at once while no backend is current", async () => {
    const asked = [
      backendQueries.history({ limit: 50 }),
      backendQueries.costs("2026-10-27"),
      backendQueries.ledger({ month: "2026-10" }),
      backendQueries.notebook("agent-1"),
      backendQueries.searchMessages("hola"),
      backendQueries.environment(),
      backendQueries.scanProjects("C:\\dev"),
      backendQueries.checkpointDiff("agent-1"),
      backendQueries.backups(),
      backendQueries.importPreview("C:\\dev\\velkop"),
    ];
    const answers = await Promise.all(asked);
    expect(answers).toEqual([
      [],
      {},
      [],
      "",
      [],
      [],
      [],
      null,
      { list: [], dir: "", pendingRestore: false },
      { error: "Sin conexión con el backend." },
    ]);
    // Nothing was read, and every answer says so, texts and nulls included.
    expect(asked.map(answeredByBackend)).toEqual(asked.map(() => false));
  });

  it("gives each caller its own fallback value, so one dialog cannot change another's", async () => {
    const first = await backendQueries.backups();
    first.list.push({ name: "x", path: "x", ts: "", reason: "a-mano", size: 1 });
    expect((await backendQueries.backups()).list).toEqual([]);
  });

  it("asks the current query set, with the argument only for queries that take one", async () => {
    const asked: Array<{ name: string; args: unknown[] }> = [];
    const queries = Object.fromEntries(
      queryNames.map((name) => [
        name,
        (...args: unknown[]) => {
          asked.push({ name, args });
          return Promise.resolve(`answer of ${name}`);
        },
      ]),
    ) as unknown as QuerySet;
    setBackend(recordingCommands().commands, queries);

    expect(await backendQueries.notebook("agent-1")).toBe("answer of notebook");
    expect(await backendQueries.environment()).toBe("answer of environment");
    expect(asked).toEqual([
      { name: "notebook", args: ["agent-1"] },
      { name: "environment", args: [] },
    ]);
  });

  it("has no queries when only commands are made current", async () => {
    setBackend(recordingCommands().commands);
    expect(await backendQueries.importPreview("C:\\dev")).toEqual({ error: "Sin conexión con el backend." });
  });
});
