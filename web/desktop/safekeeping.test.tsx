import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DialogRequest } from "../core/dialogs";
import { setBackend, type BackupEntry, type CheckpointChange } from "../core/link";
import { heldQueries, recordingCommands, type CommandCall, type PendingQuery } from "../core/link/testing";
import { initialStoreData } from "../core/state";
import { appStore } from "../core/store";
import { event, makeAgent, makeFloor } from "../core/testFixtures";
import { DialogHost } from "../frame/DialogHost";
import { typeInto } from "../frame/fieldTesting";
import { mount, press, run, type Mounted } from "../frame/testing";
import { reloadAfterBackupMs, reloadAfterRestoreMs } from "./BackupsDialog";

const sound = { enabled: false, volume: 0.5, ambient: true };
let view: Mounted | undefined;
let asked: PendingQuery[];
let calls: CommandCall[];

beforeEach(() => {
  const held = heldQueries();
  const recording = recordingCommands();
  asked = held.asked;
  calls = recording.calls;
  setBackend(recording.commands, held.queries);
  appStore.setState({
    ...initialStoreData(sound),
    floors: {
      f1: makeFloor({ id: "f1", name: "Tienda online" }),
      f2: makeFloor({ id: "f2", name: "Viejo", status: "archived", color: "#EF9F27", rootPath: "C:\\dev\\viejo" }),
      f3: makeFloor({ id: "f3", name: "Otro", status: "archived" }),
    },
    agents: {
      a1: makeAgent({ id: "a1", floorId: "f1", name: "Lucía" }),
      a2: makeAgent({ id: "a2", floorId: "f1", name: "Rita", role: "content", status: "retired" }),
      a3: makeAgent({ id: "a3", floorId: "gone", name: "Pablo", role: "support", status: "retired" }),
      a4: makeAgent({ id: "a4", floorId: "f1", name: "Nora", status: "retired" }),
    },
    roster: {
      r1: { ...makeAgent({ id: "r1", floorId: "f1", name: "Nora" }), description: "", agentId: "a4" },
    },
  });
});
afterEach(() => {
  view?.unmount();
  view = undefined;
  setBackend(null);
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function open(request: DialogRequest) {
  view = mount(<DialogHost />);
  run(() => appStore.getState().openDialog(request));
}
const box = () => document.querySelector<HTMLElement>('[role="dialog"]')!;
const text = () => box().textContent ?? "";
const button = (label: string) => [...box().querySelectorAll("button")].find((b) => b.textContent === label) ?? null;
const answered = () =>
  act(async () => {
    for (let turn = 0; turn < 5; turn++) await Promise.resolve();
  });
const changes = (n: number, status = "M"): CheckpointChange[] =>
  Array.from({ length: n }, (_, i) => ({ file: `src/f${i}.ts`, status }) as CheckpointChange);

describe("the undo dialog", () => {
  it.each([
    [1, "Deshacer 1 cambio", false],
    [12, "Deshacer 12 cambios", false],
    [0, "Deshacer 0 cambios", true],
  ])("with %i changes offers %j (disabled: %s)", async (count, label, disabled) => {
    open({ kind: "undo", agentId: "a1" });
    expect(asked.map((a) => [a.name, a.argument])).toEqual([["checkpointDiff", "a1"]]);
    expect(text()).toContain("Comparando con el punto de restauración…");
    asked[0].answer({ at: "2026-12-13T09:30:00.000Z", root: "C:\\dev\\tienda", changes: changes(count) });
    await answered();
    expect(button(label)?.disabled).toBe(disabled);
    expect(box().querySelector("code")?.textContent).toBe("C:\\dev\\tienda");
    expect(box().querySelectorAll(".undo-changes li")).toHaveLength(count);
    expect(text().includes("No hay cambios desde entonces.")).toBe(count === 0);
  });

  it("labels each change by its status, and none for a status it does not know", async () => {
    open({ kind: "undo", agentId: "a1" });
    asked[0].answer({
      at: "2026-12-13T09:30:00.000Z",
      root: "C:\\dev",
      changes: [...changes(1, "A"), ...changes(1, "M"), ...changes(1, "D"), ...changes(1, "R"), { status: "M" }],
    });
    await answered();
    expect([...box().querySelectorAll(".undo-changes li")].map((li) => li.textContent)).toEqual([
      "src/f0.ts · creado → se borra",
      "src/f0.ts · cambiado → vuelve a como estaba",
      "src/f0.ts · borrado → se recupera",
      "src/f0.ts",
    ]);
  });

  it("undoes and closes at once, or closes on Cancelar without a command", async () => {
    open({ kind: "undo", agentId: "a1" });
    asked[0].answer({ at: "2026-12-13T09:30:00.000Z", root: "C:\\dev", changes: changes(2) });
    await answered();
    press(button("Cancelar"));
    expect(appStore.getState().dialog).toBeNull();
    expect(calls).toEqual([]);

    run(() => appStore.getState().openDialog({ kind: "undo", agentId: "a1" }));
    asked[1].answer({ at: "2026-12-13T09:30:00.000Z", root: "C:\\dev", changes: changes(2) });
    await answered();
    press(button("Deshacer 2 cambios"));
    expect(calls).toEqual([["undoCheckpoint", ["a1"]]]);
    expect(appStore.getState().dialog).toBeNull();
  });

  it("names the agent when there is no restore point, and leaves the name empty for an agent the store lost", async () => {
    open({ kind: "undo", agentId: "a1" });
    asked[0].answer(null);
    await answered();
    expect(text()).toContain(
      "No hay punto de restauración: la carpeta de Lucía no es un repositorio git o todavía no ha trabajado.",
    );
    run(() => appStore.getState().openDialog({ kind: "undo", agentId: "lost" }));
    asked[1].answer(null);
    await answered();
    expect(text()).toContain("la carpeta de  no es");
  });

  it("says the comparison could not be read when the answer was malformed or never came, not that there is no restore point", async () => {
    open({ kind: "undo", agentId: "a1" });
    asked[0].fail();
    await answered();
    expect(box().querySelector(".safe-error")?.textContent).toBe("No se pudo leer la comparación con el punto de restauración.");
    expect(text()).not.toContain("No hay punto de restauración");
    expect(button("Deshacer")).toBeNull();
  });
});

const copy = (fields: Partial<BackupEntry>): BackupEntry => ({
  name: "copia",
  path: "C:\\copias\\copia.zip",
  ts: "2026-12-13T09:00:00.000Z",
  reason: "diaria",
  size: 0,
  ...fields,
});
const rows = () => [...box().querySelectorAll(".backups-table tr")].map((tr) => [...tr.querySelectorAll("td")].map((td) => td.textContent));

describe("the backups dialog", () => {
  it("lists the copies with their reasons and sizes, and says when a restore waits", async () => {
    open({ kind: "backups" });
    expect(asked.map((a) => [a.name, a.argument])).toEqual([["backups", null]]);
    expect(text()).toContain("Cargando…");
    asked[0].answer({
      list: [
        copy({ path: "p1", reason: "a-mano", size: 5_347_737 }),
        copy({ path: "p2", reason: "antes-de-actualizar" }),
        copy({ path: "p3", reason: "antes-de-restaurar" }),
        copy({ path: "p4", reason: "semanal" as never }),
      ],
      dir: "C:\\copias",
      pendingRestore: true,
    });
    await answered();
    expect(rows().map((row) => row.slice(1, 3))).toEqual([
      ["A mano", "5.1 MB"],
      ["Antes de actualizar", "0.0 MB"],
      ["Antes de restaurar", "0.0 MB"],
      ["semanal", "0.0 MB"],
    ]);
    expect(rows()[0][0]).toBe(new Date("2026-12-13T09:00:00.000Z").toLocaleString("es"));
    expect(box().querySelector("code")?.textContent).toBe("C:\\copias");
    expect(box().querySelector('[role="status"]')?.textContent).toBe(
      "Hay una restauración preparada: cierra NIRAL y vuelve a abrirlo para aplicarla.",
    );
  });

  it("shows no empty folder, and in the simulator says that copies need the real backend", async () => {
    open({ kind: "backups" });
    asked[0].answer({ list: [], dir: "", pendingRestore: false });
    await answered();
    expect(text()).toContain("Se guarda una copia al día (las 14 últimas) y otra antes de cada actualización. Las copias");
    expect(box().querySelector("code")).toBeNull();
    run(() => appStore.getState().setSource("sim"));
    expect(text()).toContain("Las copias de seguridad no están disponibles sin el backend real: el simulador no hace copias.");
    expect(text()).not.toContain("Se guarda una copia al día");
  });

  it("makes a copy and reloads 1.5 s later; exports without reloading", async () => {
    vi.useFakeTimers();
    open({ kind: "backups" });
    asked[0].answer({ list: [], dir: "C:\\copias", pendingRestore: false });
    await answered();
    expect(text()).toContain("Todavía no hay copias.");
    press(button("Exportar el calvorna"));
    press(button("Hacer una copia ahora"));
    expect(calls).toEqual([["exportBuilding", []], ["backupNow", ["a-mano"]]]);
    act(() => vi.advanceTimersByTime(reloadAfterBackupMs - 1));
    expect(asked).toHaveLength(1);
    act(() => vi.advanceTimersByTime(1));
    expect(asked).toHaveLength(2);
    // The old list stays until the new answer.
    expect(text()).toContain("Todavía no hay copias.");
    asked[1].answer({ list: [copy({ path: "p1", reason: "a-mano" })], dir: "C:\\copias", pendingRestore: false });
    await answered();
    expect(rows()).toHaveLength(1);
  });

  it("restores from a row only after the confirmation, and reloads 0.5 s later", async () => {
    vi.useFakeTimers();
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    open({ kind: "backups" });
    asked[0].answer({ list: [copy({ path: "C:\\copias\\p1.zip" })], dir: "C:\\copias", pendingRestore: false });
    await answered();
    press(button("Restaurar"));
    expect(confirm).toHaveBeenCalledWith(
      "¿Restaurar el calvorna desde esta copia? Lo actual se guarda antes como copia. Se aplica al volver a abrir NIRAL.",
    );
    act(() => vi.advanceTimersByTime(5000));
    expect(calls).toEqual([]);
    expect(asked).toHaveLength(1);

    confirm.mockReturnValue(true);
    press(button("Restaurar"));
    expect(calls).toEqual([["restoreBackup", ["C:\\copias\\p1.zip"]]]);
    act(() => vi.advanceTimersByTime(reloadAfterRestoreMs - 1));
    expect(asked).toHaveLength(1);
    act(() => vi.advanceTimersByTime(1));
    expect(asked).toHaveLength(2);
  });

  it("imports a trimmed path of at least four characters after the confirmation", () => {
    vi.spyOn(window, "confirm").mockReturnValue(true);
    open({ kind: "backups" });
    const field = box().querySelector<HTMLInputElement>(".backups-path")!;
    expect(field.getAttribute("spellcheck")).toBe("false");
    expect(field.placeholder).toBe("~/…/NIRAL/exportaciones/niral-…");
    typeInto(field, "  abc  ");
    expect(button("Importar")?.disabled).toBe(true);
    typeInto(field, "  C:\\x\\niral-1.zip ");
    press(button("Importar"));
    expect(calls).toEqual([["restoreBackup", ["C:\\x\\niral-1.zip"]]]);
  });

  it("says the list could not be read instead of showing no copies, and keeps no stale row to restore", async () => {
    vi.useFakeTimers();
    open({ kind: "backups" });
    asked[0].answer({ list: [copy({ path: "p1" })], dir: "C:\\copias", pendingRestore: true });
    await answered();
    press(button("Hacer una copia ahora"));
    act(() => vi.advanceTimersByTime(reloadAfterBackupMs));
    asked[1].fail();
    await answered();
    expect(text()).toContain("No se pudo leer la lista de copias.");
    expect(text()).not.toContain("Todavía no hay copias.");
    expect(button("Restaurar")).toBeNull();
    expect(box().querySelector('[role="status"]')).toBeNull();
  });
});

describe("the trash", () => {
  it("lists archived floors and retired agents that no roster entry holds, and restores them by command", () => {
    open({ kind: "trash" });
    const rowTexts = () => [...box().querySelectorAll(".trash-row")].map((row) => row.querySelector(".trash-what")?.textContent);
    expect(rowTexts()).toEqual([
      "Viejo C:\\dev\\viejo",
      `Otro C:\\dev\\f3`,
      "✍️ Rita · Contenido · piso Tienda online",
      "🎧 Pablo · Soporte · piso ?",
    ]);
    expect((box().querySelector(".trash-row .safe-dot") as HTMLElement).style.background).toBe("rgb(239, 159, 39)");
    press(box().querySelectorAll(".trash-row button")[0]);
    press(box().querySelectorAll(".trash-row button")[2]);
    expect(calls).toEqual([
      ["restoreFloor", ["f2"]],
      ["restoreAgent", ["a2"]],
    ]);
    // Nothing changes until the events come.
    expect(rowTexts()).toHaveLength(4);

    const { f2, f3 } = appStore.getState().floors;
    const { a2, a3 } = appStore.getState().agents;
    run(() => appStore.getState().applyEvent(event({ type: "floor.updated", floor: { ...f2, status: "active" } })));
    run(() => appStore.getState().applyEvent(event({ type: "floor.updated", floor: { ...f3, status: "active" } })));
    run(() => appStore.getState().applyEvent(event({ type: "agent.updated", agent: { ...a2, status: "active" } })));
    run(() => appStore.getState().applyEvent(event({ type: "agent.updated", agent: { ...a3, status: "active" } })));
    expect(box().querySelectorAll("h3 + p")).toHaveLength(2);
    expect([...box().querySelectorAll("h3 + p")].map((p) => p.textContent)).toEqual(["Ninguno.", "Ninguno."]);

    // An agent no longer held by the roster comes back to the trash.
    const entry = appStore.getState().roster.r1;
    run(() => appStore.getState().applyEvent(event({ type: "roster.updated", entry: { ...entry, agentId: null } })));
    expect(rowTexts()).toEqual(["💻 Nora · Desarrollo · piso Tienda online"]);
  });
});
