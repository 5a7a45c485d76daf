import { act, Profiler } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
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
import { key, mount, press, run, type Mounted } from "../frame/testing";
import { boardRedrawGapMs } from "./usePacedTasks";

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
  vi.useRealTimers();
  view?.unmount();
  view = undefined;
  setBackend(null);
  delete (Element.prototype as Partial<Element>).scrollIntoView;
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
    vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout"] });
    run(() => vi.advanceTimersByTime(boardRedrawGapMs));
    run(() => appStore.getState().applyEvent(event({ type: "task.updated", task: { ...moved, status: "cancelled" } })));
    expect(board().textContent).not.toContain("Cortada");
  });

  it("take a burst of changes together: the first at once, the rest within the redraw gap, the last always", () => {
    vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout"] });
    setTasks(makeTask({ id: "t1", floorId: "f1", title: "Portada", status: "todo" }));
    open();
    const statusOf = () => card("Portada").closest(".task-column")!.getAttribute("data-status");
    const change = (status: TaskStatus, minute: number) => {
      const task = { ...appStore.getState().tasks.t1, status, updatedAt: `2026-12-13T12:${String(minute).padStart(2, "0")}:00.000Z` };
      run(() => appStore.getState().applyEvent(event({ type: "task.updated", task })));
    };
    change("doing", 1);
    expect(statusOf()).toBe("doing");
    change("waiting", 2);
    change("interrupted", 3);
    expect(statusOf(), "within the gap").toBe("doing");
    run(() => vi.advanceTimersByTime(boardRedrawGapMs - 1));
    expect(statusOf()).toBe("doing");
    run(() => vi.advanceTimersByTime(1));
    expect(statusOf(), "the last of the burst").toBe("interrupted");
    // A change after a quiet spell is drawn at once again.
    run(() => vi.advanceTimersByTime(boardRedrawGapMs));
    change("done", 4);
    expect(statusOf()).toBe("done");
    // Closed with a change still held, the board leaves no timer behind.
    change("todo", 5);
    run(() => appStore.getState().openDialog(null));
    expect(vi.getTimerCount()).toBe(0);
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
    // Until the user comes near, a card holds only the chosen options.
    expect(optionTexts(assignee())).toEqual(["💻 Lucía"]);
    expect(optionTexts(size())).toEqual(["mediana · 300 🍌"]);
    act(() => assignee().focus());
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

describe("a long board", () => {
  // 130 tasks to do on the first floor, the newest (t129) first, and 30 done on the second.
  const minute = (i: number) => new Date(Date.UTC(2026, 11, 13, 8, 0) + i * 60_000).toISOString();
  const longList = () => [
    ...Array.from({ length: 130 }, (_, i) =>
      makeTask({ id: `t${i}`, floorId: "f1", agentId: i % 2 ? "a1" : "a2", title: `Tarea ${i}`, updatedAt: minute(i) }),
    ),
    ...Array.from({ length: 30 }, (_, i) =>
      makeTask({ id: `d${i}`, floorId: "f2", agentId: "a4", title: `Hecha ${i}`, status: "done", updatedAt: minute(i) }),
    ),
  ];
  const drawnIn = (status: string) => column(status).querySelectorAll(".task-card").length;
  const moreButton = (status: string) => column(status).querySelector<HTMLButtonElement>(".task-more");
  const found = () => board().querySelectorAll(".task-card-found");

  it("draws a first page per column, counts every task, and draws the rest a page at a time on demand", () => {
    setTasks(...longList());
    open();
    expect(column("todo").querySelector("h3")?.textContent).toBe("Por hacer 130");
    expect(drawnIn("todo")).toBe(20);
    expect(drawnIn("done")).toBe(20);
    expect(board().querySelectorAll(".task-card")).toHaveLength(40);
    expect(columnTitles("todo").slice(0, 2)).toEqual(["Tarea 129", "Tarea 128"]);
    expect(moreButton("done")?.textContent).toBe("Mostrar 10 más");

    const pages: [number, string | undefined][] = [];
    while (moreButton("todo")) {
      const before = drawnIn("todo");
      press(moreButton("todo"));
      pages.push([drawnIn("todo"), moreButton("todo")?.textContent]);
      // The first card it brought in takes the focus, so the keyboard goes on from there.
      expect(document.activeElement).toBe(column("todo").querySelectorAll(".task-card")[before]);
    }
    expect(pages).toEqual([
      [40, "Mostrar 20 más"],
      [60, "Mostrar 20 más"],
      [80, "Mostrar 20 más"],
      [100, "Mostrar 20 más"],
      [120, "Mostrar 10 más"],
      [130, undefined],
    ]);
    expect(columnTitles("todo").at(-1)).toBe("Tarea 0");
    expect(drawnIn("done")).toBe(20);
  });

  it("a new task, a filter and an agent's tasks show within the first page; a new filter starts the columns again", () => {
    setTasks(...longList());
    open();
    press(moreButton("todo"));
    expect(drawnIn("todo")).toBe(40);

    choose(select("Piso"), "f1");
    choose(select("Agente"), "a1");
    expect(column("todo").querySelector("h3")?.textContent).toBe("Por hacer 65");
    expect(drawnIn("todo")).toBe(20);
    expect(columnTitles("todo").slice(0, 2)).toEqual(["Tarea 129", "Tarea 127"]);
    expect(drawnIn("done")).toBe(0);

    // Crear still sends, and the new task, the latest change, heads its column at once.
    choose(select("Asignar a"), "a1");
    typeInto(q('input[aria-label="Título"]'), "Portada");
    press(createButton());
    expect(calls).toEqual([["createTask", [{ floorId: "f1", title: "Portada", description: "", agentId: "a1" }]]]);
    const created = makeTask({ id: "new", floorId: "f1", agentId: "a1", title: "Portada", updatedAt: minute(500) });
    run(() => appStore.getState().applyEvent(event({ type: "task.created", task: created })));
    expect(columnTitles("todo")[0]).toBe("Portada");
    expect(drawnIn("todo")).toBe(20);
  });

  it("opened on a task far down its column (from the search), draws its page, scrolls to it and focuses it", () => {
    setTasks(...longList());
    // jsdom lays nothing out and has no scrolling of its own: the test notes what the board scrolls to.
    const scrolled: Element[] = [];
    Element.prototype.scrollIntoView = function (this: Element) {
      scrolled.push(this);
    };
    view = mount(<DialogHost />);
    run(() => appStore.getState().openDialog({ kind: "search" }));
    typeInto(document.querySelector('input[aria-label="Buscar"]'), "Tarea 33");
    key("Enter", document.querySelector('input[aria-label="Buscar"]')!);
    expect(appStore.getState().dialog).toEqual({ kind: "tasks", floorId: "f1", taskId: "t33" });
    // t33 is the 97th newest: the fifth page, the 80th to the 99th.
    expect(columnTitles("todo")).toEqual(Array.from({ length: 20 }, (_, i) => `Tarea ${49 - i}`));
    expect([...found()].map((c) => c.querySelector(".task-card-title")?.textContent)).toEqual(["Tarea 33"]);
    expect(scrolled.filter((element) => element.matches(".task-card"))).toEqual([found()[0]]);
    expect(document.activeElement).toBe(found()[0]);
    const buttons = () => [...column("todo").querySelectorAll(".task-more")].map((b) => b.textContent);
    expect(buttons()).toEqual(["Mostrar 20 anteriores", "Mostrar 20 más"]);

    // The earlier page comes in above, and its first card takes the focus.
    press(column("todo").querySelector(".task-more"));
    expect(drawnIn("todo")).toBe(40);
    expect(columnTitles("todo")[0]).toBe("Tarea 69");
    expect(document.activeElement?.querySelector(".task-card-title")?.textContent).toBe("Tarea 69");
    expect(buttons()).toEqual(["Mostrar 20 anteriores", "Mostrar 20 más"]);
    // The found task stays drawn while newer tasks push it down its column.
    for (let i = 0; i < 30; i++) {
      const newer = makeTask({ id: `n${i}`, floorId: "f1", title: `Nueva ${i}`, updatedAt: minute(300 + i) });
      run(() => appStore.getState().applyEvent(event({ type: "task.created", task: newer })));
    }
    expect(columnTitles("todo")).toContain("Tarea 33");
    expect(drawnIn("todo")).toBe(40);

    // The board follows the user from there: another filter lets go of the found task.
    choose(select("Agente"), "a1");
    expect(found()).toHaveLength(0);
    expect(drawnIn("todo")).toBe(20);
    expect(columnTitles("todo")[0]).toBe("Tarea 129");
  });

  it("is not drawn again for chat lines and agent events, which touch no task", () => {
    setTasks(...longList());
    let commits = 0;
    view = mount(
      <Profiler id="board" onRender={() => (commits += 1)}>
        <DialogHost />
      </Profiler>,
    );
    run(() => appStore.getState().openDialog({ kind: "tasks" }));
    commits = 0;
    for (let i = 0; i < 20; i++) {
      run(() => appStore.getState().applyEvent(event({ type: "agent.message", id: `m${i}`, agentId: "a1", role: "agent", text: `línea ${i}` })));
      run(() => appStore.getState().applyEvent(event({ type: "agent.state", agentId: "a4", state: i % 2 ? "working" : "idle" })));
    }
    expect(appStore.getState().messages).toHaveLength(20);
    expect(commits).toBe(0);
    const moved = { ...appStore.getState().tasks.t0, status: "doing" as const, updatedAt: minute(600) };
    run(() => appStore.getState().applyEvent(event({ type: "task.updated", task: moved })));
    expect(commits).toBeGreaterThan(0);
    expect(columnTitles("doing")).toEqual(["Tarea 0"]);
  });
});
