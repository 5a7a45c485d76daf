import { afterEach, describe, expect, it, vi } from "vitest";
import type { Reply } from "../../tests/backend/testBackend";
import { notDeliveredReason } from "../core/link";
import type { Look } from "../core/records";
import { appStore } from "../core/store";
import { makeAgent, makeFloor } from "../core/testFixtures";
import { press, run } from "../frame/testing";
import { buttonNamed, dialogBox, linkedBackend, openDialog, releasedAfterEach, typeInto, waitFor } from "./manageTesting";

// The editor's turning figure needs WebGL; what the dialogs keep is what matters here.
vi.mock("./LookPreview", () => ({ LookPreview: ({ look }: { look: Look }) => <div data-look={JSON.stringify(look)} /> }));

const held = releasedAfterEach();
afterEach(() => {
  vi.useRealTimers();
});

const floor = makeFloor({ id: "f1", name: "Tienda", rootPath: "C:\\dev\\tienda" });
const agent = makeAgent({ id: "a1", floorId: "f1", name: "Lucía", deskIndex: 0 });

const fieldInput = (label: string) =>
  [...dialogBox()!.querySelectorAll(".field")]
    .find((f) => f.querySelector(".field-label")?.textContent?.startsWith(label))
    ?.querySelector<HTMLInputElement>("input") ?? null;
const failureLine = () => dialogBox()?.querySelector('[role="alert"]')?.textContent ?? null;
const submit = (label: string) => {
  const button = buttonNamed(label, dialogBox()!)!;
  run(() => button.form!.requestSubmit(button));
};

interface DialogCase {
  name: string;
  command: string;
  title: string;
  fill(): void;
  send(): void;
  /** What the user typed, read back from the dialog. */
  typed(): string | null | undefined;
}

const dialogs: DialogCase[] = [
  {
    name: "Crear piso",
    command: "createFloor",
    title: "Nuevo piso",
    fill: () => {
      run(() => appStore.getState().openDialog({ kind: "createFloor" }));
      typeInto(fieldInput("Nombre"), "Cliente nuevo");
    },
    send: () => submit("Crear piso"),
    typed: () => fieldInput("Nombre")?.value,
  },
  {
    name: "Crear rol",
    command: "saveRole",
    title: "Roles",
    fill: () => {
      run(() => appStore.getState().openDialog({ kind: "roles" }));
      press(buttonNamed("+ Nuevo rol", dialogBox()!));
      typeInto(fieldInput("Nombre"), "Arquitecto");
    },
    send: () => submit("Crear rol"),
    typed: () => fieldInput("Nombre")?.value,
  },
  {
    name: "Guardar los ajustes del piso",
    command: "updateFloor",
    title: "Ajustes del piso",
    fill: () => {
      run(() => appStore.getState().openDialog({ kind: "floorSettings", floorId: "f1" }));
      typeInto(fieldInput("Nombre"), "Tienda nueva");
    },
    send: () => submit("Guardar"),
    typed: () => fieldInput("Nombre")?.value,
  },
  {
    name: "Crear agente",
    command: "createAgent",
    title: "Nuevo agente",
    fill: () => {
      run(() => appStore.getState().openDialog({ kind: "createAgent", floorId: "f1" }));
      typeInto(fieldInput("Nombre"), "Bruno");
    },
    send: () => submit("Crear agente"),
    typed: () => fieldInput("Nombre")?.value,
  },
];

const title = () => dialogBox()?.getAttribute("aria-label") ?? dialogBox()?.querySelector("h2")?.textContent ?? null;

async function linked(reply: Reply) {
  const opened = await linkedBackend({
    snapshot: { floors: [floor], agents: [agent], messages: [], approvals: [] },
    replyToCommand: () => reply,
    replyToQuery: (call) => (call.name === "notebook" ? { value: "Usa pnpm." } : "no-value"),
  });
  held.closeBackend = opened.close;
  return opened.backend;
}

function mountHost() {
  held.view = openDialog({ kind: "shortcuts" });
  run(() => appStore.getState().openDialog(null));
}

describe.each(dialogs)("$name", (dialog) => {
  it("stays open with what was typed and says why while no backend is linked", () => {
    run(() => appStore.setState({ floors: { f1: floor }, agents: { a1: agent }, source: "connecting" }));
    mountHost();
    dialog.fill();
    dialog.send();
    expect(title()).toContain(dialog.title);
    expect(dialog.typed()).toBeTruthy();
    expect(failureLine()).toBe(notDeliveredReason);
  });

  it("stays open with what was typed and the backend's reason when it refuses", async () => {
    const backend = await linked({ value: { ok: false, error: "El backend dijo que no." } });
    mountHost();
    dialog.fill();
    const typed = dialog.typed();
    dialog.send();
    await waitFor(() => failureLine() !== null, "the refusal");
    expect(backend.commands.map((c) => c.name)).toEqual([dialog.command]);
    expect(title()).toContain(dialog.title);
    expect(dialog.typed()).toBe(typed);
    expect(failureLine()).toBe("El backend dijo que no.");
  });

  it("stays open and says the backend did not answer when the acknowledgement never comes", async () => {
    // The link takes its timer functions when it is made, so the clock is faked first.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const backend = await linked("never");
    mountHost();
    dialog.fill();
    dialog.send();
    await waitFor(() => backend.commands.length === 1, "the command");
    expect(failureLine()).toBeNull();
    run(() => vi.advanceTimersByTime(10_000));
    await waitFor(() => failureLine() !== null, "the silence");
    expect(title()).toContain(dialog.title);
    expect(dialog.typed()).toBeTruthy();
    expect(failureLine()).toBe(`El backend no respondió a "${dialog.command}".`);
  });

  it("goes on once the backend acknowledges", async () => {
    const backend = await linked({ value: { ok: true } });
    mountHost();
    dialog.fill();
    dialog.send();
    await waitFor(() => backend.commands.length === 1 && failureLine() === null, "the acknowledgement");
    await waitFor(() => title() === null || !(dialog.typed() ?? ""), "the dialog to go on");
  });
});

describe("Guardar el cuaderno", () => {
  const notebookText = () => dialogBox()?.querySelector<HTMLTextAreaElement>('textarea[aria-label="Cuaderno"]')?.value;

  it.each([
    ["refuses", { value: { ok: false, error: "El backend dijo que no." } } as Reply, "El backend dijo que no."],
    ["never answers", "never" as Reply, 'El backend no respondió a "setNotebook".'],
  ])("stays open with what was typed when the backend %s", async (_, reply, reason) => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const backend = await linked(reply);
    mountHost();
    run(() => appStore.getState().openDialog({ kind: "notebook", agentId: "a1" }));
    await waitFor(() => notebookText() !== undefined, "the notebook");
    typeInto(dialogBox()!.querySelector("textarea"), "Usa pnpm y vitest.");
    submit("Guardar");
    await waitFor(() => backend.commands.length === 1, "the save");
    run(() => vi.advanceTimersByTime(10_000));
    await waitFor(() => failureLine() !== null, "the failure");
    expect([notebookText(), failureLine()]).toEqual(["Usa pnpm y vitest.", reason]);
  });
});
