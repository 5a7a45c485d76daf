import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { defaultEconomySettings } from "../core/economy";
import type { DialogRequest } from "../core/dialogs";
import { setBackend } from "../core/link";
import { recordingCommands, type CommandCall } from "../core/link/testing";
import type { Task, TaskStatus } from "../core/records";
import { initialStoreData } from "../core/state";
import { appStore } from "../core/store";
import { event, makeAgent, makeFloor, makeTask } from "../core/testFixtures";
import { DialogHost } from "../frame/DialogHost";
import { choose, optionTexts, typeInto } from "../frame/fieldTesting";
import { mount, press, run, type Mounted } from "../frame/testing";

const sound = { enabled: false, volume: 0.5, ambient: true };
let view: Mounted | undefined;
let calls: CommandCall[];

const floors = {
  f1: makeFloor({ id: "f1", name: "Tienda online", level: 1, color: "#1D9E75" }),
  f2: makeFloor({ id: "f2", name: "App móvil", level: 2 }),
  f0: makeFloor({ id: "f0", name: "Viejo", level: 0, status: "archived" }),
};
const agents = {
  a1: makeAgent({ id: "a1", floorId: "f1", name: "Lucía" }),
  a2: makeAgent({ id: "a2", floorId: "f1", name: "Tomás", role: "designer", status: "paused" }),
  a3: makeAgent({ id: "a3", floorId: "f1", name: "Rita", status: "retired" }),
  a4: makeAgent({ id: "a4", floorId: "f2", name: "Pablo", role: "support" }),
};

beforeEach(() => {
  const recording = recordingCommands();
  calls = recording.calls;
  setBackend(recording.commands);
  appStore.setState({
    ...initialStoreData(sound),
    floors,
    agents,
    economy: { settings: defaultEconomySettings, balances: {}, month: [] },
  });
});
afterEach(() => {
  view?.unmount();
  view = undefined;
  setBackend(null);
});

function open(request: Omit<DialogRequest, "kind"> = {}) {
  view = mount(<DialogHost />);
  run(() => appStore.getState().openDialog({ kind: "tasks", ...request }));
}
const board = () => document.querySelector<HTMLElement>(".task-board")!;
const q = (selector: string) => board().querySelector(selector);
const select = (label: string) => q(`select[aria-label="${label}"]`) as HTMLSelectElement | null;
const createButton = () => q('.task-form button[type="submit"]') as HTMLButtonElement;
const column = (status: string) => q(`.task-column[data-status="${status}"]`)!;
const columnTitles = (status: string) =>
  [...column(status).querySelectorAll(".task-card-title")].map((title) => title.textContent);
const card = (title: string) =>
  [...board().querySelectorAll(".task-card")].find((c) => c.querySelector(".task-card-title")?.textContent === title)!;
const cardButtons = (title: string) => [...card(title).querySelectorAll("button")].map((b) => b.textContent);
const cardButton = (title: string, label: string) =>
  [...card(title).querySelectorAll("button")].find((b) => b.textContent === label)!;
const setTasks = (...tasks: Task[]) => run(() => appStore.setState({ tasks: Object.fromEntries(tasks.map((t) => [t.id, t])) }));

describe("filters and the new-task form", () => {
  it("opened from an agent, presets floor, agent and assignee; choosing a floor clears both", () => {
    open({ agentId: "a1" });
    expect(select("Piso")!.value).toBe("f1");
    expect(optionTexts(select("Piso"))).toEqual(["Todos los pisos", "Tienda online", "App móvil"]);
    expect(select("Agente")!.value).toBe("a1");
    expect(select("Agente")!.disabled).toBe(false);
    // Retired agents take no tasks; paused ones do.
    expect(optionTexts(select("Agente"))).toEqual(["Todos los agentes", "💻 Lucía", "🎨 Tomás"]);
    expect(select("Asignar a")!.value).toBe("a1");
    expect(createButton().textContent).toBe("Crear");

    choose(select("Piso"), "f2");
    expect(select("Agente")!.value).toBe("");
    expect(select("Asignar a")!.value).toBe("");
    expect(optionTexts(select("Asignar a"))).toEqual(["Sin asignar", "🎧 Pablo"]);

    choose(select("Piso"), "");
    expect(select("Agente")!.disabled).toBe(true);
    // Without a floor the task goes to the lowest floor, and the button says so.
    expect(createButton().textContent).toBe("Crear en Tienda online");
    expect(optionTexts(select("Asignar a"))).toEqual(["Sin asignar", "💻 Lucía", "🎨 Tomás"]);
  });

  it("a floor given with the request wins over the agent's, and an agent alone gives its floor", () => {
    open({ floorId: "f2" });
    expect(select("Piso")!.value).toBe("f2");
    expect(select("Agente")!.value).toBe("");
    run(() => appStore.getState().openDialog(null));
    run(() => appStore.getState().openDialog({ kind: "tasks", agentId: "a4" }));
    expect(select("Piso")!.value).toBe("f2");
    expect(select("Agente")!.value).toBe("a4");
  });

  it("sends the trimmed title and only the keys that were chosen, then empties title and detail", () => {
    open();
    expect(createButton().disabled).toBe(true);
    typeInto(q('input[aria-label="Título"]'), "   ");
    expect(createButton().disabled).toBe(true);
    typeInto(q('input[aria-label="Título"]'), "  Portada  ");
    press(createButton());
    expect(calls).toEqual([["createTask", [{ floorId: "f1", title: "Portada", description: "" }]]]);
    expect(Object.keys(calls[0][1][0] as object)).toEqual(["floorId", "title", "description"]);
    expect((q('input[aria-label="Título"]') as HTMLInputElement).value).toBe("");

    expect(optionTexts(select("Tamaño"))).toEqual(["mediana (300 🍌)", "pequeña (100 🍌)", "grande (800 🍌)"]);
    choose(select("Asignar a"), "a2");
    choose(select("Tamaño"), "L");
    typeInto(q('input[aria-label="Título"]'), "Logo");
    typeInto(q('input[aria-label="Descripción"]'), "  en SVG ");
    press(createButton());
    expect(calls[1]).toEqual(["createTask", [{ floorId: "f1", title: "Logo", description: "en SVG", agentId: "a2", size: "L" }]]);
    expect((q('input[aria-label="Descripción"]') as HTMLInputElement).value).toBe("");
    // Assignee and size stay for the next task.
    expect(select("Asignar a")!.value).toBe("a2");
    expect(select("Tamaño")!.value).toBe("L");
  });

  it("offers no size with the economy off, and cannot create without an active floor", () => {
    run(() => appStore.setState({ economy: { settings: { ...defaultEconomySettings, enabled: false }, balances: {}, month: [] } }));
    setTasks(makeTask({ id: "t1", floorId: "f1", title: "Uno" }));
    open();
    expect(select("Tamaño")).toBeNull();
    expect(board().querySelectorAll('[aria-label="Tamaño"]')).toHaveLength(0);

    run(() => appStore.setState({ floors: { f0: floors.f0 } }));
    expect(optionTexts(select("Piso"))).toEqual(["Todos los pisos"]);
    typeInto(q('input[aria-label="Título"]'), "Portada");
    expect(createButton().textContent).toBe("Crear");
    expect(createButton().disabled).toBe(true);
    q(".task-form")!.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true }));
    expect(calls).toEqual([]);
  });
});

describe("the columns", () => {
  it("put each task under its status, newest first, count them and leave cancelled ones out", () => {
    setTasks(
      makeTask({ id: "t1", floorId: "f1", title: "Vieja", status: "todo", updatedAt: "2026-12-13T09:00:00.000Z" }),
      makeTask({ id: "t2", floorId: "f1", title: "Nueva", status: "todo", updatedAt: "2026-12-13T11:00:00.000Z" }),
      makeTask({ id: "t3", floorId: "f2", title: "Arriba", status: "waiting", agentId: "a4" }),
      makeTask({ id: "t4", floorId: "f1", title: "Cortada", status: "interrupted", agentId: "a1" }),
      makeTask({ id: "t5", floorId: "f1", title: "Cerrada", status: "done", agentId: "a1" }),
      makeTask({ id: "t6", floorId: "f1", title: "Anulada", status: "cancelled", agentId: "a1" }),
    );
    open();
    const headings = [...board().querySelectorAll(".task-column h3")].map((h) => h.textContent);
    expect(headings).toEqual(["Por hacer 2", "En curso 0", "Esperando 1", "Interrumpidas 1", "Hechas 1"]);
    expect(columnTitles("todo")).toEqual(["Nueva", "Vieja"]);
    expect(column("doing").querySelector(".task-empty")?.textContent).toBe("—");
    expect(board().textContent).not.toContain("Anulada");

    choose(select("Piso"), "f1");
    choose(select("Agente"), "a1");
    expect([...board().querySelectorAll(".task-card-title")].map((t) => t.textContent)).toEqual(["Cortada", "Cerrada"]);

    // The board follows the events: a task moves when its update arrives, and leaves when cancelled.
    const moved = { ...appStore.getState().tasks.t4, status: "doing" as const, updatedAt: "2026-12-13T12:00:00.000Z" };
    run(() => appStore.getState().applyEvent(event({ type: "task.updated", task: moved })));
    expect(columnTitles("doing")).toEqual(["Cortada"]);
    expect(columnTitles("interrupted")).toEqual([]);
    run(() => appStore.getState().applyEvent(event({ type: "task.updated", task: { ...moved, status: "cancelled" } })));
    expect(board().textContent).not.toContain("Cortada");
  });
});

describe("a task card", () => {
  const who = { active: "a1", paused: "a2", retired: "a3", none: undefined } as const;
  const matrix: [TaskStatus, keyof typeof who, string[]][] = [
    ["todo", "active", ["Empezar", "Hecha", "×"]],
    ["todo", "paused", ["Hecha", "×"]],
    ["todo", "none", ["Hecha", "×"]],
    ["doing", "active", ["Esperar", "Hecha", "×"]],
    ["waiting", "active", ["Empezar", "Hecha", "×"]],
    ["waiting", "retired", ["Hecha", "×"]],
    ["interrupted", "active", ["Reanudar", "Volver a por hacer", "Hecha", "×"]],
    ["interrupted", "paused", ["Volver a por hacer", "Hecha", "×"]],
    ["interrupted", "retired", ["Volver a por hacer", "Hecha", "×"]],
    ["done", "active", ["Reabrir"]],
  ];
  it.each(matrix)("%s with an assignee that is %s offers %j", (status, assignee, buttons) => {
    setTasks(makeTask({ id: "t1", floorId: "f1", title: "Portada", status, agentId: who[assignee] }));
    open();
    expect(cardButtons("Portada")).toEqual(buttons);
  });

  it.each([
    ["todo", "Empezar", ["startTask", ["t1"]]],
    ["interrupted", "Reanudar", ["startTask", ["t1"]]],
    ["interrupted", "Volver a por hacer", ["updateTask", ["t1", { status: "todo" }]]],
    ["doing", "Esperar", ["updateTask", ["t1", { status: "waiting" }]]],
    ["doing", "Hecha", ["updateTask", ["t1", { status: "done" }]]],
    ["done", "Reabrir", ["updateTask", ["t1", { status: "todo" }]]],
    ["todo", "×", ["updateTask", ["t1", { status: "cancelled" }]]],
  ] as const)("%s: %s sends %j and changes nothing until the event", (status, label, command) => {
    setTasks(makeTask({ id: "t1", floorId: "f1", title: "Portada", status, agentId: "a1" }));
    open();
    press(cardButton("Portada", label));
    expect(calls).toEqual([command]);
    expect(column(status).textContent).toContain("Portada");
  });

  it("changes assignee and size by command, shows the default size, and locks both when done", () => {
    setTasks(makeTask({ id: "t1", floorId: "f1", title: "Portada", agentId: "a1" }));
    open();
    const assignee = () => card("Portada").querySelector('select[aria-label="Asignada a"]') as HTMLSelectElement;
    const size = () => card("Portada").querySelector('select[aria-label="Tamaño"]') as HTMLSelectElement;
    expect(optionTexts(assignee())).toEqual(["Sin asignar", "💻 Lucía", "🎨 Tomás"]);
    expect(optionTexts(size())).toEqual(["pequeña · 100 🍌", "mediana · 300 🍌", "grande · 800 🍌"]);
    expect(size().value).toBe("M");
    expect(size().title).toBe("Cuánto se factura al cerrarla");
    expect(card("Portada").querySelector(".task-floor-dot")?.getAttribute("title")).toBe("Tienda online");

    choose(assignee(), "");
    choose(assignee(), "a2");
    choose(size(), "L");
    expect(calls).toEqual([
      ["updateTask", ["t1", { agentId: null }]],
      ["updateTask", ["t1", { agentId: "a2" }]],
      ["updateTask", ["t1", { size: "L" }]],
    ]);
    // No optimistic change: the selects still show the store's values.
    expect(assignee().value).toBe("a1");
    expect(size().value).toBe("M");

    setTasks(makeTask({ id: "t1", floorId: "f1", title: "Portada", agentId: "a3", status: "done", size: "S" }));
    expect(assignee().disabled).toBe(true);
    expect(size().disabled).toBe(true);
    // A retired assignee is no candidate, yet the card still names it.
    expect(assignee().selectedOptions[0].text).toBe("💻 Rita (retirado)");
  });
});
