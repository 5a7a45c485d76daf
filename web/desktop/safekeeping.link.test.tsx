// Undo, backups and trash over the socket.io test backend: the exact
// arguments on the wire, the re-asks at their delays, and answers that never come.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { recordHandlers } from "../../tests/backend/recorder";
import { TestBackend, type QueryCall, type Reply } from "../../tests/backend/testBackend";
import { settle, until } from "../../tests/backend/until";
import type { DialogRequest } from "../core/dialogs";
import type { Snapshot } from "../core/events";
import { connectBackend, type BackendConnection } from "../core/link";
import { initialStoreData } from "../core/state";
import { appStore } from "../core/store";
import { makeAgent, makeFloor } from "../core/testFixtures";
import { DialogHost } from "../frame/DialogHost";
import { typeInto } from "../frame/fieldTesting";
import { mount, press, run, type Mounted } from "../frame/testing";

/** Socket round trips share the machine with other test files; wait for them generously. */
const socketWaitMs = 20_000;

const sound = { enabled: false, volume: 0.5, ambient: true };
let view: Mounted | undefined;
let link: BackendConnection | undefined;
let backend: TestBackend;

const building: Snapshot = {
  floors: [makeFloor({ id: "f1", name: "Tienda online" }), makeFloor({ id: "f2", name: "Viejo", status: "archived" })],
  agents: [
    makeAgent({ id: "a1", floorId: "f1", name: "Lucía" }),
    makeAgent({ id: "a2", floorId: "f1", name: "Rita", status: "retired" }),
  ],
  messages: [],
  approvals: [],
};

beforeEach(async () => {
  appStore.setState(initialStoreData(sound));
  // Faked before the link is made: the socket library keeps the timer functions it finds then.
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
  backend = await TestBackend.start({ snapshot: building, serverOptions: { pingInterval: 600_000, pingTimeout: 600_000 } });
  const handlers = recordHandlers((e) => appStore.getState().applyEvent(e));
  link = connectBackend(handlers.handlers, false, backend.url);
  await until(() => handlers.events.length === 1, "the snapshot", socketWaitMs);
});
afterEach(async () => {
  view?.unmount();
  view = undefined;
  link?.close();
  vi.useRealTimers();
  vi.restoreAllMocks();
  await backend.close();
});

function open(request: DialogRequest) {
  view = mount(<DialogHost />);
  run(() => appStore.getState().openDialog(request));
}
const box = () => document.querySelector<HTMLElement>('[role="dialog"]');
const button = (label: string) => [...(box()?.querySelectorAll("button") ?? [])].find((b) => b.textContent === label)!;
const queryCount = (name: string) => backend.queries.filter((query) => query.name === name).length;
/** Waits until the backend got `count` commands and their answers reached the dialog: the buttons pressed no longer wait. */
const untilTaken = (count: number, ...pressed: string[]) =>
  until(
    () => {
      run(() => undefined);
      return backend.commands.length === count && pressed.every((label) => !button(label).disabled);
    },
    `${count} commands taken`,
    socketWaitMs,
  );
/** Moves the fake clock and lets the socket and React catch up. */
const advance = (ms: number) =>
  act(async () => {
    vi.advanceTimersByTime(ms);
    await settle(20);
  });

describe("answers that never come", () => {
  it.each<[string, DialogRequest, number, string]>([
    ["checkpointDiff", { kind: "undo", agentId: "a1" }, 60_000, "No se pudo leer la comparación con el punto de restauración."],
    ["backups", { kind: "backups" }, 10_000, "No se pudo leer la lista de copias."],
  ])("%s: silence until its timeout, then the dialog says so", async (name, request, timeoutMs, said) => {
    backend.replyToQuery = () => "never";
    open(request);
    await until(() => queryCount(name) === 1, "the query", socketWaitMs);
    await advance(timeoutMs - 1);
    expect(box()?.textContent).not.toContain(said);
    await advance(1);
    await until(() => box()?.textContent?.includes(said) === true, "the dialog to say it", socketWaitMs);
    expect(box()?.textContent).not.toContain("Todavía no hay copias.");
    expect(box()?.textContent).not.toContain("No hay punto de restauración");
  });
});

describe("the commands on the wire", () => {
  it("undoes an agent's last turn", async () => {
    backend.replyToQuery = () => ({ value: { at: "2026-12-13T09:00:00.000Z", root: "C:\\dev", changes: [{ file: "a.ts", status: "M" }] } });
    open({ kind: "undo", agentId: "a1" });
    await until(() => !!box()?.textContent?.includes("Deshacer 1 cambio"), "the diff", socketWaitMs);
    press(button("Deshacer 1 cambio"));
    await until(() => backend.commands.length === 1, "the command", socketWaitMs);
    expect(backend.queries).toEqual([{ name: "checkpointDiff", argument: "a1" }]);
    expect(backend.commands).toEqual([{ name: "undoCheckpoint", args: ["a1"] }]);
  });

  it("makes, exports and restores copies, asking again 1.5 s and 0.5 s later", async () => {
    const list: Reply = {
      value: {
        list: [{ name: "c1", path: "C:\\copias\\c1.zip", ts: "2026-12-13T09:00:00.000Z", reason: "diaria", size: 1024 }],
        dir: "C:\\copias",
        pendingRestore: false,
      },
    };
    backend.replyToQuery = (_call: QueryCall) => list;
    vi.spyOn(window, "confirm").mockReturnValue(true);
    open({ kind: "backups" });
    await until(() => !!box()?.querySelector(".backups-table"), "the list", socketWaitMs);

    press(button("Hacer una copia ahora"));
    press(button("Exportar el calvorna"));
    // The list is asked again once the backend took the copy.
    await untilTaken(2, "Hacer una copia ahora", "Exportar el calvorna");
    await advance(1499);
    expect(queryCount("backups")).toBe(1);
    await advance(1);
    await until(() => queryCount("backups") === 2, "the re-ask after the copy", socketWaitMs);

    press(button("Restaurar"));
    typeInto(box()!.querySelector(".backups-path"), "  D:\\niral-export.zip ");
    press(button("Importar"));
    await untilTaken(4, "Restaurar", "Importar");
    await advance(499);
    expect(queryCount("backups")).toBe(2);
    await advance(1);
    // The two re-asks fall due together and make one question.
    await until(() => queryCount("backups") === 3, "the re-ask after the restores", socketWaitMs);
    expect(backend.commands).toEqual([
      { name: "backupNow", args: ["a-mano"] },
      { name: "exportBuilding", args: [] },
      { name: "restoreBackup", args: ["C:\\copias\\c1.zip"] },
      { name: "restoreBackup", args: ["D:\\niral-export.zip"] },
    ]);
    expect(backend.queries.every((query) => query.argument === null)).toBe(true);
  });

  it("brings back an archived floor and a retired agent", async () => {
    open({ kind: "trash" });
    press(button("Restaurar"));
    press(button("Recuperar"));
    await until(() => backend.commands.length === 2, "the commands", socketWaitMs);
    expect(backend.commands).toEqual([
      { name: "restoreFloor", args: ["f2"] },
      { name: "restoreAgent", args: ["a2"] },
    ]);
  });
});
