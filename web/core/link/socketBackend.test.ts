// The command and query sets over a real socket.io server: what travels on
// the wire, and what each kind of acknowledgement comes to.

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { recordHandlers, type HandlerRecord } from "../../../tests/backend/recorder";
import { TestBackend, type Reply } from "../../../tests/backend/testBackend";
import { settle, until } from "../../../tests/backend/until";
import { connectBackend } from "./connect";
import type { BackendConnection, CommandOutcome, QueryName } from "./contract";
import { backendQueries, outcomeOf, sendCommand } from "./current";
import { answeredByBackend } from "./fallbacks";

let backend: TestBackend;
let link: BackendConnection;
let seen: HandlerRecord;

beforeEach(async () => {
  // Long ping times, so moving the fake clock a minute ahead does not look like a dead link.
  backend = await TestBackend.start({ serverOptions: { pingInterval: 600_000, pingTimeout: 600_000 } });
  // Socket I/O stays real; only the timers that the link and the client library set are faked.
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
  seen = recordHandlers();
  link = connectBackend(seen.handlers, false, backend.url);
  await until(() => seen.source() === "server", "the link to connect");
});

afterEach(async () => {
  link.close();
  vi.useRealTimers();
  await backend.close();
});

/** Resolves once the backend has handled everything sent before it: it answers in order. */
const roundTrip = () => backendQueries.notebook("probe");

describe("the wire", () => {
  it("sends every command with its fixed-length argument list", async () => {
    sendCommand("setAuth", "plan");
    sendCommand("installHooks");
    sendCommand("updateFloor", "floor-1", { name: undefined, color: "#112233", createFolder: false });
    sendCommand("setFloorLogo", "floor-1", null);
    sendCommand("sendMessage", "agent-1", "Hola");
    sendCommand("updateTask", "task-1", { agentId: null });
    await roundTrip();

    expect(backend.commands).toEqual([
      { name: "setAuth", args: ["plan", null] },
      { name: "installHooks", args: [] },
      { name: "updateFloor", args: ["floor-1", { color: "#112233", createFolder: false }] },
      { name: "setFloorLogo", args: ["floor-1", null] },
      { name: "sendMessage", args: ["agent-1", "Hola"] },
      { name: "updateTask", args: ["task-1", { agentId: null }] },
    ]);
    const floorChanges = (backend.commands[2].args as unknown[])[1] as object;
    expect(Object.keys(floorChanges)).toEqual(["color", "createFolder"]);
  });

  it("sends a query's one argument, and null for the queries that take none", async () => {
    await backendQueries.history({ agentId: "agent-1", limit: 200 });
    await backendQueries.environment();
    await backendQueries.backups();
    await backendQueries.importPreview("C:\\dev\\velkop");
    expect(backend.queries).toEqual([
      { name: "history", argument: { agentId: "agent-1", limit: 200 } },
      { name: "environment", argument: null },
      { name: "backups", argument: null },
      { name: "importPreview", argument: "C:\\dev\\velkop" },
    ]);
  });
});

describe("command acknowledgements", () => {
  const task = { floorId: "floor-1", title: "Portada", description: "" };

  it.each<[string, Reply, CommandOutcome]>([
    ["ok true", { value: { ok: true } }, { kind: "accepted" }],
    ["no value", "no-value", { kind: "accepted" }],
    ["a value that is not an acknowledgement", { value: "vale" }, { kind: "accepted" }],
    ["ok false without error", { value: { ok: false } }, { kind: "refused" }],
    ["ok false with an empty error", { value: { ok: false, error: "" } }, { kind: "refused" }],
    ["ok false with an error that is no text", { value: { ok: false, error: 7 } }, { kind: "refused" }],
    ["ok false with the backend's text", { value: { ok: false, error: "La carpeta no existe." } }, { kind: "refused", error: "La carpeta no existe." }],
  ])("%s gives back its outcome, and no notice: the view that sent it tells the user", async (_case, reply, outcome) => {
    backend.replyToCommand = () => reply;
    expect(await outcomeOf(sendCommand("createTask", task))).toEqual(outcome);
    expect(seen.notices).toEqual([]);
  });

  it("gives back no answer for a command never acknowledged, after 10 s and once", async () => {
    backend.replyToCommand = () => "never";
    const outcomes: CommandOutcome[] = [];
    void outcomeOf(sendCommand("archiveFloor", "floor-1")).then((outcome) => outcomes.push(outcome));
    await until(() => backend.commands.length === 1, "the command to arrive");

    vi.advanceTimersByTime(9_999);
    await settle();
    expect(outcomes).toEqual([]);

    vi.advanceTimersByTime(1);
    await settle();
    expect(outcomes).toEqual([{ kind: "noAnswer" }]);
    vi.advanceTimersByTime(60_000);
    await settle();
    expect(outcomes).toHaveLength(1);
  });

  it("fails a pending command and a pending history query at the drop, not at the timeout", async () => {
    backend.replyToCommand = () => "never";
    backend.replyToQuery = () => "never";
    const paused = outcomeOf(sendCommand("pauseAgent", "agent-1"));
    const history = backendQueries.history({ limit: 50 });
    await until(() => backend.commands.length === 1 && backend.queries.length === 1, "the command and the query");

    backend.drop();
    expect(await paused).toEqual({ kind: "noAnswer" });
    expect(await history).toEqual([]);
    expect(seen.notices).toEqual(["El backend no respondió al historial."]);
    expect(seen.source()).toBe("connecting");
  });
});

interface QueryCase {
  name: QueryName;
  ask: () => Promise<unknown>;
  timeoutMs: number;
  onFailure: unknown;
  onEmpty: unknown;
  /** A well-formed answer, handed on unchanged. */
  sample: unknown;
}

const emptyBackups = { list: [], dir: "", pendingRestore: false };
const record = {
  id: 7,
  ts: "2026-10-27T10:00:00.000Z",
  type: "agent.paused",
  agentId: "agent-1",
  floorId: "floor-1",
  payload: { type: "agent.paused", ts: "2026-10-27T10:00:00.000Z", agentId: "agent-1" },
};

const queryCases: QueryCase[] = [
  { name: "history", ask: () => backendQueries.history({ limit: 10 }), timeoutMs: 10_000, onFailure: [], onEmpty: [], sample: [record] },
  { name: "costs", ask: () => backendQueries.costs("2026-10-27"), timeoutMs: 10_000, onFailure: {}, onEmpty: {}, sample: { "agent-1": { start: 0, end: 1.5 } } },
  { name: "ledger", ask: () => backendQueries.ledger({ month: "2026-10" }), timeoutMs: 10_000, onFailure: [], onEmpty: [], sample: [] },
  { name: "notebook", ask: () => backendQueries.notebook("agent-1"), timeoutMs: 10_000, onFailure: "", onEmpty: "", sample: "Notas" },
  { name: "searchMessages", ask: () => backendQueries.searchMessages("portada"), timeoutMs: 10_000, onFailure: [], onEmpty: [], sample: [] },
  { name: "environment", ask: () => backendQueries.environment(), timeoutMs: 15_000, onFailure: [], onEmpty: [], sample: [{ key: "claude", ok: true, label: "Claude", detail: "2.0" }] },
  { name: "scanProjects", ask: () => backendQueries.scanProjects("C:\\dev"), timeoutMs: 15_000, onFailure: [], onEmpty: [], sample: [] },
  { name: "checkpointDiff", ask: () => backendQueries.checkpointDiff("agent-1"), timeoutMs: 60_000, onFailure: null, onEmpty: null, sample: { at: "2026-10-27T10:00:00.000Z", root: "C:\\dev", changes: [{ file: "a.ts", status: "M" }] } },
  { name: "backups", ask: () => backendQueries.backups(), timeoutMs: 10_000, onFailure: emptyBackups, onEmpty: emptyBackups, sample: { list: [], dir: "C:\\copias", pendingRestore: true } },
  { name: "importPreview", ask: () => backendQueries.importPreview("C:\\dev"), timeoutMs: 20_000, onFailure: { error: "El backend no respondió." }, onEmpty: { error: "Sin respuesta." }, sample: { error: "No es una carpeta." } },
];

describe("query answers", () => {
  it.each(queryCases)("$name falls back after its $timeoutMs ms timeout", async (query) => {
    backend.replyToQuery = () => "never";
    let answer: unknown = "pending";
    const asked = query.ask();
    void asked.then((value) => (answer = value));
    await until(() => backend.queries.length === 1, "the query to arrive");

    vi.advanceTimersByTime(query.timeoutMs - 1);
    await settle();
    expect(answer).toBe("pending");

    vi.advanceTimersByTime(1);
    await until(() => answer !== "pending", "the fallback answer");
    expect(answer).toEqual(query.onFailure);
    // The stand-in is marked, so a dialog can say it could not read the answer.
    expect(answeredByBackend(asked)).toBe(false);
    expect(seen.notices).toEqual(query.name === "history" ? ["El backend no respondió al historial."] : []);
  });

  it.each(queryCases)("$name answers its empty fallback for null or no value, and hands a real answer on", async (query) => {
    backend.replyToQuery = () => ({ value: null });
    const askedEmpty = query.ask();
    expect(await askedEmpty).toEqual(query.onEmpty);
    expect(answeredByBackend(askedEmpty), "an empty answer is a real answer").toBe(true);
    backend.replyToQuery = () => "no-value";
    expect(await query.ask()).toEqual(query.onEmpty);
    backend.replyToQuery = () => ({ value: query.sample });
    expect(await query.ask()).toEqual(query.sample);
    expect(seen.notices).toEqual([]);
  });

  it.each([false, 0, ""])("backups treats the false answer %j as the empty list", async (value) => {
    backend.replyToQuery = () => ({ value });
    expect(await backendQueries.backups()).toEqual(emptyBackups);
  });

  it.each<[QueryName, () => Promise<unknown>, unknown, unknown]>([
    ["history", () => backendQueries.history({ limit: 10 }), { records: [] }, []],
    ["notebook", () => backendQueries.notebook("agent-1"), 42, ""],
    ["backups", () => backendQueries.backups(), { list: "none" }, emptyBackups],
    ["importPreview", () => backendQueries.importPreview("C:\\dev"), { rootPath: "C:\\dev" }, { error: "Sin respuesta." }],
  ])("%s ignores a malformed answer with a warning", async (_name, ask, malformed, fallback) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    backend.replyToQuery = () => ({ value: malformed });
    const asked = ask();
    expect(await asked).toEqual(fallback);
    expect(answeredByBackend(asked)).toBe(false);
    expect(warn).toHaveBeenCalledTimes(1);
    warn.mockRestore();
  });

  it("searchMessages drops the items it cannot read with one warning and keeps the rest", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const good = { id: "m-1", agentId: "agent-1", role: "agent", text: "Portada lista", ts: "2026-10-27T10:00:00.000Z" };
    backend.replyToQuery = () => ({ value: [null, good, { ...good, id: "m-2", text: 42 }, "texto"] });
    const asked = backendQueries.searchMessages("portada");
    expect(await asked).toEqual([good]);
    expect(answeredByBackend(asked)).toBe(true);
    expect(warn).toHaveBeenCalledTimes(1);
    warn.mockRestore();
  });
});
