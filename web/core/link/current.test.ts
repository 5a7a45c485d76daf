import { afterEach, describe, expect, it } from "vitest";
import { commandNames } from "./commandTable";
import type { CommandOutcome, CommandReply, CommandSet, QuerySet } from "./contract";
import { backendQueries, outcomeOf, SentCommand, sendCommand, setBackend } from "./current";
import { answeredByBackend } from "./fallbacks";
import { queryNames } from "./queryTable";

/** A command set that records what reaches it and takes every command. */
function recordingCommands() {
  const calls: Array<{ name: string; args: unknown[] }> = [];
  const commands = Object.fromEntries(
    commandNames.map((name) => [
      name,
      (...args: unknown[]): CommandOutcome => {
        calls.push({ name, args });
        return { kind: "accepted" };
      },
    ]),
  ) as unknown as CommandSet;
  return { commands, calls };
}

afterEach(() => setBackend(null));

describe("sending a command", () => {
  it("has a wire length for each of the 33 commands, and the 10 queries", () => {
    expect(commandNames).toHaveLength(33);
    expect(Object.keys(backendQueries)).toHaveLength(10);
    expect(queryNames).toHaveLength(10);
  });

  it("forwards exactly the command's number of arguments to the current backend", () => {
    const { commands, calls } = recordingCommands();
    setBackend(commands);
    sendCommand("setAuth", "plan");
    sendCommand("installHooks");
    sendCommand("resolveApproval", "ap-1", true);
    // A caller outside the type system passing too many arguments.
    (sendCommand as (...args: unknown[]) => SentCommand)("archiveFloor", "floor-1", "extra");

    expect(calls).toEqual([
      { name: "setAuth", args: ["plan", undefined] },
      { name: "installHooks", args: [] },
      { name: "resolveApproval", args: ["ap-1", true] },
      { name: "archiveFloor", args: ["floor-1"] },
    ]);
    expect(calls.map((call) => call.args.length)).toEqual([2, 0, 2, 1]);
  });

  it("sends nothing while no backend is current, says so at once, and does not keep it for later", async () => {
    const sent = sendCommand("pauseAgent", "agent-1");
    expect(sent.reply).toEqual({ kind: "notDelivered" });
    expect(await outcomeOf(sent)).toEqual({ kind: "notDelivered" });
    const { commands, calls } = recordingCommands();
    setBackend(commands);
    sendCommand("resumeAgent", "agent-1");
    expect(calls).toEqual([{ name: "resumeAgent", args: ["agent-1"] }]);
  });

  it("gives back what the backend answers: at once from a backend in the page, later from one over the socket", async () => {
    let answer: (outcome: CommandOutcome) => void = () => {};
    const later = new Promise<CommandOutcome>((resolve) => (answer = resolve));
    const replies: CommandReply[] = [{ kind: "refused", error: "No." }, later];
    const commands = Object.fromEntries(commandNames.map((name) => [name, () => replies.shift()])) as unknown as CommandSet;
    setBackend(commands);

    const atOnce = sendCommand("createTask", { floorId: "f1", title: "Portada", description: "" });
    expect([atOnce.name, atOnce.reply]).toEqual(["createTask", { kind: "refused", error: "No." }]);
    const overSocket = sendCommand("hireAgent", "r1");
    expect(overSocket.reply).toBe(later);
    answer({ kind: "noAnswer" });
    expect(await outcomeOf(overSocket)).toEqual({ kind: "noAnswer" });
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
