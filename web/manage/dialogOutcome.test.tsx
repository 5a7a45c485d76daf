// One rule for every place that sends what the user typed or chose: until
// the backend took the command, the dialog stays open and the field keeps
// its text; when the link is down, the backend refuses or it never answers,
// the place says why in words, where the user is looking, and sends nothing
// else. Every case runs over the socket.io test backend through the real link.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { recordHandlers } from "../../tests/backend/recorder";
import { TestBackend, type QueryCall, type Reply } from "../../tests/backend/testBackend";
import { until } from "../../tests/backend/until";
import { defaultEconomySettings } from "../core/economy";
import type { Snapshot } from "../core/events";
import { connectBackend, failureSentence, type CommandName, type ImportProposal } from "../core/link";
import type { Look, RosterEntry } from "../core/records";
import { appStore } from "../core/store";
import { makeAgent, makeApproval, makeFloor, makeTask, ts } from "../core/testFixtures";
import { press, run } from "../frame/testing";
import { AgentPanel } from "../work/AgentPanel";
import { buttonNamed, dialogBox, openDialog, releasedAfterEach, typeInto, waitFor } from "./manageTesting";
import { mount } from "../frame/testing";

// The editor's turning figure needs WebGL; what the dialogs keep is what matters here.
vi.mock("../scene/LookPreview", () => ({ LookPreview: ({ look }: { look: Look }) => <div data-look={JSON.stringify(look)} /> }));

const held = releasedAfterEach();
beforeEach(() => {
  Element.prototype.scrollIntoView = () => {};
});
afterEach(() => {
  vi.useRealTimers();
});

const look: Look = { bodyColor: "#2F4B7C", headShape: "round", skinTone: "#F5DCC6", accessory: "none", accent: "#EF9F27" };
const marta: RosterEntry = {
  id: "r1",
  floorId: "f1",
  name: "Marta",
  role: "developer",
  description: "",
  systemPrompt: "",
  model: { provider: "anthropic", model: "sonnet" },
  permissions: { readFiles: "auto", writeFiles: "ask", runCommands: "ask", network: "ask", outsideAllowedPaths: "deny" },
  look,
  createdAt: ts,
};
const building: Snapshot = {
  floors: [
    makeFloor({ id: "f1", name: "Tienda", rootPath: "C:\\dev\\tienda", level: 1 }),
    makeFloor({ id: "f2", name: "Almacén", rootPath: "C:\\dev\\almacen", level: 2 }),
    makeFloor({ id: "f3", name: "Viejo", rootPath: "C:\\dev\\viejo", level: 3, status: "archived" }),
  ],
  agents: [makeAgent({ id: "a1", floorId: "f1", name: "Lucía", deskIndex: 0 })],
  messages: [],
  approvals: [makeApproval({ id: "p1", agentId: "a1", description: "npm publish" })],
  tasks: [makeTask({ id: "t1", floorId: "f1", title: "Logo" })],
  roster: [marta, { ...marta, id: "r2", name: "Lucía", agentId: "a1" }],
  economy: { settings: defaultEconomySettings, balances: {}, month: [] },
  setup: { done: true, baseDir: "C:\\dev", ownerName: "Ana", companyName: "Velkop" },
};
const blogPreview: ImportProposal = {
  rootPath: "C:\\dev\\blog",
  floorName: "Blog",
  instructions: ["CLAUDE.md"],
  docs: [],
  skills: [],
  agents: [{ file: "editor.md", name: "Eva", role: "content", model: { provider: "anthropic", model: "sonnet" }, description: "" }],
};

function answerQuery(call: QueryCall): Reply {
  if (call.name === "notebook") return { value: "Usa pnpm." };
  if (call.name === "importPreview") return { value: blogPreview };
  if (call.name === "ledger" || call.name === "environment") return { value: [] };
  return "no-value";
}

/** Links the page to a test backend that answers every command with `reply`; the link can be lost on purpose. */
async function linked(reply: Reply) {
  const backend = await TestBackend.start({ snapshot: building, replyToCommand: () => reply, replyToQuery: answerQuery });
  const seen = recordHandlers((event) => act(() => appStore.getState().applyEvent(event)));
  const link = connectBackend(seen.handlers, false, backend.url);
  held.closeBackend = async () => {
    link.close();
    await backend.close();
  };
  await until(() => seen.events.length > 0, "the snapshot");
  return { backend, loseLink: () => run(() => link.close()) };
}

const dialogTitle = () => dialogBox()?.getAttribute("aria-label") ?? null;
const failureLine = () => document.querySelector(".delivery-failure")?.textContent ?? null;
/** The field a label names: the control it points to, or the one inside it. */
const labelledInput = (label: string) => {
  const named = [...dialogBox()!.querySelectorAll("label")].find((field) => field.textContent?.startsWith(label));
  if (!named) return null;
  const control = named.htmlFor ? document.getElementById(named.htmlFor) : named.querySelector("input");
  return control instanceof HTMLInputElement ? control : null;
};
const submitWith = (label: string) => {
  const button = buttonNamed(label, dialogBox()!)!;
  run(() => button.form!.requestSubmit(button));
};
const open = (request: Parameters<typeof openDialog>[0]) => {
  held.view = openDialog(request);
};

interface Place {
  name: string;
  command: CommandName;
  /** Opens the place and does what the user does up to the press that sends; may wait for answers to queries. */
  fill(): void | Promise<void>;
  send(): void;
  /** What the user typed or chose and the place that shows it, read back: the same until the command is taken. */
  kept(): unknown;
  /** The place after the backend took the command: the text cleared or the dialog closed. */
  wentOn(): boolean;
}

const places: Place[] = [
  {
    name: "Crear piso",
    command: "createFloor",
    fill: () => {
      open({ kind: "createFloor" });
      typeInto(labelledInput("Nombre"), "Cliente nuevo");
    },
    send: () => submitWith("Crear piso"),
    kept: () => [dialogTitle(), labelledInput("Nombre")?.value],
    wentOn: () => dialogTitle() === null,
  },
  {
    name: "Crear rol",
    command: "saveRole",
    fill: () => {
      open({ kind: "roles" });
      press(buttonNamed("+ Nuevo rol", dialogBox()!));
      typeInto(labelledInput("Nombre"), "Arquitecto");
    },
    send: () => submitWith("Crear rol"),
    kept: () => [dialogTitle(), labelledInput("Nombre")?.value],
    wentOn: () => labelledInput("Nombre")?.value !== "Arquitecto",
  },
  {
    name: "Guardar los ajustes del piso",
    command: "updateFloor",
    fill: () => {
      open({ kind: "floorSettings", floorId: "f1" });
      typeInto(labelledInput("Nombre"), "Tienda nueva");
    },
    send: () => submitWith("Guardar"),
    kept: () => [dialogTitle(), labelledInput("Nombre")?.value],
    wentOn: () => dialogTitle() === null,
  },
  {
    name: "Crear agente",
    command: "createAgent",
    fill: () => {
      open({ kind: "createAgent", floorId: "f1" });
      typeInto(labelledInput("Nombre"), "Bruno");
    },
    send: () => submitWith("Crear agente"),
    kept: () => [dialogTitle(), labelledInput("Nombre")?.value],
    wentOn: () => dialogTitle() === null,
  },
  {
    name: "Guardar el cuaderno",
    command: "setNotebook",
    fill: async () => {
      open({ kind: "notebook", agentId: "a1" });
      await waitFor(() => dialogBox()?.querySelector("textarea")?.value === "Usa pnpm.", "the notebook");
      typeInto(dialogBox()!.querySelector("textarea"), "Usa pnpm y vitest.");
    },
    send: () => submitWith("Guardar"),
    kept: () => [dialogTitle(), dialogBox()?.querySelector("textarea")?.value],
    wentOn: () => dialogTitle() === null,
  },
  {
    name: "Crear (tablero de tareas)",
    command: "createTask",
    fill: () => {
      open({ kind: "tasks", floorId: "f1" });
      typeInto(dialogBox()!.querySelector('input[aria-label="Título"]'), "Portada");
      typeInto(dialogBox()!.querySelector('input[aria-label="Descripción"]'), "con fotos");
    },
    send: () => submitWith("Crear"),
    kept: () => [
      dialogBox()?.querySelector<HTMLInputElement>('input[aria-label="Título"]')?.value,
      dialogBox()?.querySelector<HTMLInputElement>('input[aria-label="Descripción"]')?.value,
    ],
    wentOn: () => dialogBox()?.querySelector<HTMLInputElement>('input[aria-label="Título"]')?.value === "",
  },
  {
    name: "Enter en el chat",
    command: "sendMessage",
    fill: () => {
      run(() => appStore.getState().selectAgent("a1"));
      held.view = mount(<AgentPanel />);
      typeInto(document.querySelector('input[aria-label="Mensaje"]'), "Hola, ¿cómo vas?");
    },
    send: () => run(() => document.querySelector<HTMLFormElement>(".message-form")!.requestSubmit()),
    kept: () => document.querySelector<HTMLInputElement>('input[aria-label="Mensaje"]')?.value,
    wentOn: () => document.querySelector<HTMLInputElement>('input[aria-label="Mensaje"]')?.value === "",
  },
  {
    name: "Archivar el piso",
    command: "archiveFloor",
    fill: () => {
      run(() => appStore.getState().enterFloor("f1"));
      open({ kind: "archiveFloor", floorId: "f1" });
    },
    send: () => press(buttonNamed("Archivar Tienda", dialogBox()!)),
    kept: () => {
      const { cameraMode, selectedFloorId } = appStore.getState();
      return [dialogTitle(), cameraMode, selectedFloorId];
    },
    wentOn: () => {
      const { cameraMode, selectedFloorId } = appStore.getState();
      return dialogTitle() === null && cameraMode === "cut" && selectedFloorId === null;
    },
  },
  {
    name: "Mover de piso",
    command: "moveAgent",
    fill: () => open({ kind: "moveAgent", agentId: "a1" }),
    send: () => press([...dialogBox()!.querySelectorAll(".floor-button")].find((b) => b.textContent?.includes("Almacén"))!),
    kept: () => dialogTitle(),
    wentOn: () => dialogTitle() === null,
  },
  {
    name: "Guardar (configuración inicial)",
    command: "saveSetup",
    fill: () => {
      open({ kind: "setup" });
      typeInto(dialogBox()!.querySelector('input[placeholder="Mi empresa"]'), "Velkop Labs");
    },
    send: () => submitWith("Guardar"),
    kept: () => [dialogTitle(), dialogBox()?.querySelector<HTMLInputElement>('input[placeholder="Mi empresa"]')?.value],
    wentOn: () => dialogTitle() === null,
  },
  {
    name: "Importar",
    command: "importProject",
    fill: async () => {
      open({ kind: "import", rootPath: "C:\\dev\\blog" });
      press(buttonNamed("Ver qué hay", dialogBox()!));
      await waitFor(() => buttonNamed("Importar", dialogBox()!) !== null, "the preview");
      typeInto(labelledInput("Piso nuevo"), "Mi blog");
    },
    send: () => press(buttonNamed("Importar", dialogBox()!)),
    kept: () => [dialogTitle(), labelledInput("Piso nuevo")?.value],
    wentOn: () => dialogTitle() === "Plantilla del piso",
  },
  {
    name: "Contratar",
    command: "hireAgent",
    fill: () => open({ kind: "roster", floorId: "f1" }),
    send: () => press(buttonNamed("Contratar", dialogBox()!)),
    // Offered again: a hire that did not go through holds no desk.
    kept: () => [dialogTitle(), buttonNamed("Contratar", dialogBox()!)?.disabled],
    // Taken: it stays pressed until the hired agent arrives.
    wentOn: () => buttonNamed("Contratar", dialogBox()!)?.disabled === true,
  },
  {
    name: "Guardar (ajustes de la economía)",
    command: "setEconomySettings",
    fill: () => {
      open({ kind: "economy", tab: "settings" });
      typeInto(labelledInput("Capital de un piso nuevo"), "7000");
    },
    send: () => submitWith("Guardar"),
    // The form starts over only when the saved settings come back as an event.
    kept: () => [dialogTitle(), labelledInput("Capital de un piso nuevo")?.value],
    wentOn: () => buttonNamed("Guardar", dialogBox()!)?.disabled === false,
  },
];

describe.each(places)("$name", (place) => {
  const sentence = (outcome: Parameters<typeof failureSentence>[1]) => failureSentence(place.command, outcome);

  it("with the link down keeps what was typed, says why and sends nothing", async () => {
    const { backend, loseLink } = await linked({ value: { ok: true } });
    await place.fill();
    const typed = place.kept();
    loseLink();
    place.send();
    expect(place.kept()).toEqual(typed);
    expect(failureLine()).toBe(sentence({ kind: "notDelivered" }));
    expect(backend.commands).toEqual([]);
    expect(appStore.getState().notice).toBeNull();
  });

  it("refused, keeps what was typed and gives the backend's reason after the action's words", async () => {
    const { backend } = await linked({ value: { ok: false, error: "El backend dijo que no." } });
    await place.fill();
    const typed = place.kept();
    place.send();
    await waitFor(() => failureLine() !== null, "the refusal");
    expect(backend.commands.map((call) => call.name)).toEqual([place.command]);
    expect(place.kept()).toEqual(typed);
    expect(failureLine()).toBe(sentence({ kind: "refused", error: "El backend dijo que no." }));
    expect(appStore.getState().notice).toBeNull();
  });

  it("unanswered, keeps what was typed and says the backend did not answer once the 10 s are over", async () => {
    // The link takes its timer functions when it is made, so the clock is faked first.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const { backend } = await linked("never");
    await place.fill();
    const typed = place.kept();
    place.send();
    await waitFor(() => backend.commands.length === 1, "the command");
    run(() => vi.advanceTimersByTime(9_999));
    expect(failureLine()).toBeNull();
    run(() => vi.advanceTimersByTime(1));
    await waitFor(() => failureLine() !== null, "the silence");
    expect(backend.commands.map((call) => call.name)).toEqual([place.command]);
    expect(place.kept()).toEqual(typed);
    expect(failureLine()).toBe(sentence({ kind: "noAnswer" }));
    expect(appStore.getState().notice).toBeNull();
  });

  it("goes on once the backend takes it", async () => {
    const { backend } = await linked({ value: { ok: true } });
    await place.fill();
    place.send();
    await waitFor(() => backend.commands.length === 1 && place.wentOn(), "the place to go on");
    expect(backend.commands.map((call) => call.name)).toEqual([place.command]);
    expect(failureLine()).toBeNull();
  });
});

describe("an answer that comes after its dialog was closed", () => {
  const nameField = () => labelledInput("Nombre");

  it.each<[string, Reply, string | null]>([
    ["taken", { value: { ok: true }, delayMs: 3000 }, null],
    ["refused", { value: { ok: false, error: "Ya existe." }, delayMs: 3000 }, "No se creó el piso. Ya existe."],
  ])("%s, does not act on the dialog opened since; a failure is told in the notice", async (_, reply, notice) => {
    // The test backend runs in this process: its delay follows the faked clock too.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const { backend } = await linked(reply);
    open({ kind: "createFloor" });
    typeInto(nameField(), "Primero");
    submitWith("Crear piso");
    await waitFor(() => backend.commands.length === 1, "the first floor sent");
    // The user gives up waiting and starts over in a new dialog.
    run(() => appStore.getState().openDialog(null));
    run(() => appStore.getState().openDialog({ kind: "createFloor" }));
    typeInto(nameField(), "Segundo");

    run(() => vi.advanceTimersByTime(3000));
    // The second dialog's own answer comes after the first one's on the same socket:
    // once it is shown, the late answer has been handled.
    backend.replyToCommand = () => ({ value: { ok: false, error: "Otra vez no." } });
    submitWith("Crear piso");
    await waitFor(() => failureLine() !== null || dialogTitle() === null, "the second answer");
    expect([dialogTitle(), nameField()?.value, failureLine()]).toEqual(["Nuevo piso", "Segundo", "No se creó el piso. Otra vez no."]);
    expect(appStore.getState().notice).toBe(notice);
  });
});

describe("the places that act at a press, when the backend refuses", () => {
  interface PressCase {
    name: string;
    command: CommandName;
    open(): void;
    press(): void;
    /** A dialog says it where the press was; the agent panel, whose buttons have no line of their own, in the notice. */
    told: "in place" | "in the notice";
  }
  const inDialog = (label: string) => () => press(buttonNamed(label, dialogBox()!));
  const inPanel = (label: string) => () => press(buttonNamed(label, document.querySelector(".agent-panel")!));
  const panel = () => {
    run(() => appStore.getState().selectAgent("a1"));
    held.view = mount(<AgentPanel />);
  };

  it.each<PressCase>([
    { name: "Hecha on a task card", command: "updateTask", open: () => open({ kind: "tasks" }), press: inDialog("Hecha"), told: "in place" },
    { name: "Aprobar in the approvals dialog", command: "resolveApproval", open: () => open({ kind: "approvals" }), press: inDialog("Aprobar"), told: "in place" },
    { name: "Restaurar in the trash", command: "restoreFloor", open: () => open({ kind: "trash" }), press: inDialog("Restaurar"), told: "in place" },
    { name: "Hacer una copia ahora", command: "backupNow", open: () => open({ kind: "backups" }), press: inDialog("Hacer una copia ahora"), told: "in place" },
    { name: "A la plantilla in the roster", command: "releaseAgent", open: () => open({ kind: "roster", floorId: "f1" }), press: inDialog("A la plantilla"), told: "in place" },
    { name: "Pausar in the agent panel", command: "pauseAgent", open: panel, press: inPanel("Pausar"), told: "in the notice" },
    { name: "Aprobar in the agent panel", command: "resolveApproval", open: panel, press: inPanel("Aprobar"), told: "in the notice" },
  ])("$name says why $told, once", async ({ command, open: openPlace, press: pressIt, told }) => {
    const { backend } = await linked({ value: { ok: false, error: "No." } });
    openPlace();
    pressIt();
    const sentence = failureSentence(command, { kind: "refused", error: "No." });
    await waitFor(() => failureLine() !== null || appStore.getState().notice !== null, "the refusal");
    expect(backend.commands.map((call) => call.name)).toEqual([command]);
    expect([failureLine(), appStore.getState().notice]).toEqual(told === "in place" ? [sentence, null] : [null, sentence]);
  });
});
