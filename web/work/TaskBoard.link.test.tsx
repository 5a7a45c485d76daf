// The board against a backend: the exact arguments on the wire of the
// socket.io test backend, and a task's whole life in the in-page simulator.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { recordHandlers } from "../../tests/backend/recorder";
import { TestBackend } from "../../tests/backend/testBackend";
import { until } from "../../tests/backend/until";
import { defaultEconomySettings } from "../core/economy";
import { connectBackend, startSimulatorBackend, type BackendConnection } from "../core/link";
import { activeFloorsByLevel } from "../core/floors";
import { initialStoreData } from "../core/state";
import { appStore } from "../core/store";
import { makeAgent, makeFloor, makeTask } from "../core/testFixtures";
import { DialogHost } from "../frame/DialogHost";
import { choose, typeInto } from "../frame/fieldTesting";
import { mount, press, run, type Mounted } from "../frame/testing";
import { createPageState } from "../core/sim/pageState";

/** Socket round trips share the machine with other test files; wait for them generously. */
const socketWaitMs = 20_000;

const sound = { enabled: false, volume: 0.5, ambient: true };
let view: Mounted | undefined;
let link: BackendConnection | undefined;
let backend: TestBackend | undefined;

beforeEach(() => appStore.setState(initialStoreData(sound)));
afterEach(async () => {
  view?.unmount();
  view = undefined;
  link?.close();
  link = undefined;
  vi.useRealTimers();
  await backend?.close();
  backend = undefined;
});

const board = () => document.querySelector<HTMLElement>(".task-board")!;
const q = (selector: string) => board().querySelector(selector);
const createButton = () => q('.task-form button[type="submit"]') as HTMLButtonElement;
const card = (title: string) =>
  [...board().querySelectorAll(".task-card")].find((c) => c.querySelector(".task-card-title")?.textContent === title);
const cardButton = (title: string, label: string) =>
  [...(card(title)?.querySelectorAll("button") ?? [])].find((b) => b.textContent === label) ?? null;

function openBoard(agentId?: string) {
  view = mount(<DialogHost />);
  run(() => appStore.getState().openDialog({ kind: "tasks", agentId }));
}

describe("the board on the wire", () => {
  it("sends exactly the chosen keys, and null to unassign", async () => {
    backend = await TestBackend.start({
      snapshot: {
        floors: [makeFloor({ id: "f1", name: "Tienda online" })],
        agents: [makeAgent({ id: "a1", floorId: "f1", name: "Lucía" })],
        messages: [],
        approvals: [],
        tasks: [makeTask({ id: "t1", floorId: "f1", agentId: "a1", title: "Portada" })],
        economy: { settings: defaultEconomySettings, balances: {}, month: [] },
      },
    });
    // Fake timers keep a slow connection on a loaded machine from handing the page to the simulator.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    const seen = recordHandlers((e) => appStore.getState().applyEvent(e));
    link = connectBackend(seen.handlers, false, backend.url);
    await until(() => seen.events.length === 1, "the snapshot", socketWaitMs);
    openBoard();

    typeInto(q('input[aria-label="Título"]'), "  Logo ");
    press(createButton());
    choose(q('select[aria-label="Asignar a"]'), "a1");
    choose(q('.task-form select[aria-label="Tamaño"]'), "S");
    typeInto(q('input[aria-label="Título"]'), "Menú");
    typeInto(q('input[aria-label="Descripción"]'), "con iconos");
    press(createButton());
    choose(card("Portada")!.querySelector('select[aria-label="Asignada a"]'), "");
    press(cardButton("Portada", "Empezar"));
    await until(() => backend!.commands.length === 4, "the four commands", socketWaitMs);

    expect(backend.commands).toEqual([
      { name: "createTask", args: [{ floorId: "f1", title: "Logo", description: "" }] },
      { name: "createTask", args: [{ floorId: "f1", title: "Menú", description: "con iconos", agentId: "a1", size: "S" }] },
      { name: "updateTask", args: ["t1", { agentId: null }] },
      { name: "startTask", args: ["t1"] },
    ]);
    expect(Object.keys((backend.commands[0].args as object[])[0])).toEqual(["floorId", "title", "description"]);
    // The backend sent no event back: the board shows nothing new.
    expect(board().querySelectorAll(".task-card")).toHaveLength(1);
  });
});

describe("the board on the simulator", () => {
  it("creates a large task, hands it over by chat, invoices it with the bonus and voids the invoice on reopening", () => {
    vi.useFakeTimers();
    link = startSimulatorBackend(
      { onEvent: (e) => appStore.getState().applyEvent(e), onSource: () => undefined, onError: () => undefined },
      { storage: null, random: () => 0.5, pageState: createPageState() },
    );
    const state = appStore.getState();
    const lowest = activeFloorsByLevel(state.floors)[0];
    const agent = Object.values(state.agents).find((a) => a.floorId === lowest.id && a.status === "active")!;
    openBoard();
    expect(createButton().textContent).toBe(`Crear en ${lowest.name}`);
    expect([...(q('.task-form select[aria-label="Tamaño"]') as HTMLSelectElement).options].map((o) => o.text)).toEqual([
      "mediana (300 🍌)",
      "pequeña (100 🍌)",
      "grande (800 🍌)",
    ]);

    choose(q('select[aria-label="Asignar a"]'), agent.id);
    choose(q('.task-form select[aria-label="Tamaño"]'), "L");
    typeInto(q('input[aria-label="Título"]'), "Rediseñar la portada");
    press(createButton());
    expect(card("Rediseñar la portada")?.closest(".task-column")?.getAttribute("data-status")).toBe("todo");

    press(cardButton("Rediseñar la portada", "Empezar"));
    const chat = appStore.getState().messages.filter((m) => m.agentId === agent.id && m.role === "user");
    expect(chat.at(-1)?.text).toBe("Tarea: Rediseñar la portada");
    expect(card("Rediseñar la portada")?.closest(".task-column")?.getAttribute("data-status")).toBe("doing");

    press(cardButton("Rediseñar la portada", "Hecha"));
    const booked = () => appStore.getState().economy!.month.filter((e) => e.account === lowest.id && e.kind.startsWith("invoice"));
    expect(booked().map((e) => [e.kind, e.amount, e.note])).toEqual([
      ["invoice", 880, "Tarea «Rediseñar la portada» (grande) +10 %"],
    ]);
    press(cardButton("Rediseñar la portada", "Reabrir"));
    expect(booked().map((e) => [e.kind, e.amount])).toEqual([
      ["invoice", 880],
      ["invoice-void", -880],
    ]);
    expect(card("Rediseñar la portada")?.closest(".task-column")?.getAttribute("data-status")).toBe("todo");
  });
});
