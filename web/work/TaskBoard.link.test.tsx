// The board against a backend: the exact arguments on the wire of the
// socket.io test backend, and a task's whole life in the in-page simulator.
import { Profiler } from "react";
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
import { boardRedrawGapMs } from "./usePacedTasks";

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

    // Each press waits for the backend to take what it sent before the next one.
    const drawn = (check: () => boolean, what: string) =>
      until(
        () => {
          run(() => undefined);
          return check();
        },
        what,
        socketWaitMs,
      );
    const title = () => q('input[aria-label="Título"]') as HTMLInputElement;
    typeInto(title(), "  Logo ");
    press(createButton());
    await drawn(() => title().value === "", "the first task taken");
    choose(q('select[aria-label="Asignar a"]'), "a1");
    choose(q('.task-form select[aria-label="Tamaño"]'), "S");
    typeInto(title(), "Menú");
    typeInto(q('input[aria-label="Descripción"]'), "con iconos");
    press(createButton());
    await drawn(() => title().value === "", "the second task taken");
    const assignee = () => card("Portada")!.querySelector<HTMLSelectElement>('select[aria-label="Asignada a"]')!;
    choose(assignee(), "");
    await drawn(() => backend!.commands.length === 3 && !assignee().disabled, "the unassignment taken");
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

describe("the board and the palette over the test backend", () => {
  async function linkTo(snapshot: Parameters<typeof TestBackend.start>[0]) {
    backend = await TestBackend.start(snapshot);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    const seen = recordHandlers((e) => appStore.getState().applyEvent(e));
    link = connectBackend(seen.handlers, false, backend.url);
    await until(() => seen.events.length === 1, "the snapshot", socketWaitMs);
    return seen;
  }
  const searchFor = (text: string) => {
    run(() => appStore.getState().openDialog({ kind: "search" }));
    typeInto(document.querySelector('input[aria-label="Buscar"]'), text);
  };
  const resultTitled = (title: string) =>
    [...document.querySelectorAll<HTMLElement>('[role="option"]')].find(
      (option) => option.querySelector(".search-title")?.textContent === title,
    )!;

  it("a task of an archived floor found by search opens the board on all floors, and Crear never targets that floor", async () => {
    await linkTo({
      snapshot: {
        floors: [makeFloor({ id: "f1", name: "Tienda online", level: 1 }), makeFloor({ id: "f0", name: "Viejo", level: 0, status: "archived" })],
        agents: [],
        messages: [],
        approvals: [],
        tasks: [makeTask({ id: "t1", floorId: "f0", title: "Migrar la base" }), makeTask({ id: "t2", floorId: "f1", title: "Portada" })],
      },
    });
    Element.prototype.scrollIntoView = () => {};
    view = mount(<DialogHost />);
    searchFor("migrar");
    press(resultTitled("Migrar la base"));
    const floorList = q('select[aria-label="Piso"]') as HTMLSelectElement;
    expect(floorList.selectedOptions[0]?.textContent).toBe("Todos los pisos");
    expect(board().querySelectorAll(".task-card")).toHaveLength(2);
    expect(document.activeElement).toBe(card("Migrar la base"));
    typeInto(q('input[aria-label="Título"]'), "Nueva");
    expect(createButton().textContent).toBe("Crear en Tienda online");
    press(createButton());
    await until(() => backend!.commands.length === 1, "the command", socketWaitMs);
    expect(backend!.commands).toEqual([{ name: "createTask", args: [{ floorId: "f1", title: "Nueva", description: "" }] }]);
  });

  it("neither the open board nor the open palette is drawn again for agent events that change nothing they show", async () => {
    const agents = [makeAgent({ id: "a1", floorId: "f1", name: "Lucía" }), makeAgent({ id: "a2", floorId: "f1", name: "Tomás" })];
    await linkTo({
      snapshot: {
        floors: [makeFloor({ id: "f1", name: "Tienda online", level: 1 })],
        agents,
        messages: [{ id: "m1", agentId: "a1", role: "agent", text: "la portada está lista", ts: "2026-12-13T10:00:00" }],
        approvals: [],
        tasks: Array.from({ length: 50 }, (_, i) => makeTask({ id: `t${i}`, floorId: "f1", agentId: "a1", title: `Tarea ${i}` })),
      },
    });
    let commits = 0;
    view = mount(
      <Profiler id="dialogs" onRender={() => (commits += 1)}>
        <DialogHost />
      </Profiler>,
    );
    let batch = 0;
    const agentEvents = async () => {
      batch += 1;
      for (const [i, agentId] of ["a1", "a2", "a1", "a2"].entries()) {
        const ts = new Date().toISOString();
        backend!.push({ type: "agent.state", ts, agentId, state: i % 2 ? "working" : "thinking", detail: `paso ${i}` });
        // Totals, not increments: the last one marks the batch as applied.
        backend!.push({ type: "agent.cost", ts, agentId, tokensIn: 10 * i, tokensOut: 5 * i, usd: batch + i / 10 });
      }
      await until(() => appStore.getState().agents.a2!.costUsd === batch + 0.3, "the agent events", socketWaitMs);
    };

    openBoard();
    expect(board().querySelector('.task-column[data-status="todo"] h3')?.textContent).toBe("Por hacer 50");
    expect(board().querySelectorAll(".task-card")).toHaveLength(20);
    commits = 0;
    await agentEvents();
    expect(commits).toBe(0);

    run(() => appStore.getState().openDialog({ kind: "search" }));
    typeInto(document.querySelector('input[aria-label="Buscar"]'), "portada");
    commits = 0;
    await agentEvents();
    expect(commits).toBe(0);
    // A chat line that does not hold the text changes nothing the palette shows; one that does is listed.
    const messageCount = appStore.getState().messages.length;
    backend!.push({ type: "agent.message", ts: new Date().toISOString(), id: "m2", agentId: "a2", role: "agent", text: "sin relación" });
    await until(() => appStore.getState().messages.length === messageCount + 1, "the chat line", socketWaitMs);
    expect(commits).toBe(0);
    backend!.push({ type: "agent.message", ts: new Date().toISOString(), id: "m3", agentId: "a2", role: "agent", text: "otra portada" });
    await until(() => commits > 0, "the matching chat line drawn", socketWaitMs);
    expect(document.querySelector(".search-results")?.textContent).toContain("Tomás: …otra portada…");
    commits = 0;
    backend!.push({ type: "agent.updated", ts: new Date().toISOString(), agent: { ...agents[0], name: "Lucía Portada" } });
    await until(() => commits > 0, "the rename drawn", socketWaitMs);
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

    // The board redraws at most once in its gap while tasks keep changing; a user's presses come faster here.
    const boardCaughtUp = () => run(() => vi.advanceTimersByTime(boardRedrawGapMs));
    press(cardButton("Rediseñar la portada", "Empezar"));
    boardCaughtUp();
    const chat = appStore.getState().messages.filter((m) => m.agentId === agent.id && m.role === "user");
    expect(chat.at(-1)?.text).toBe("Tarea: Rediseñar la portada");
    expect(card("Rediseñar la portada")?.closest(".task-column")?.getAttribute("data-status")).toBe("doing");

    boardCaughtUp();
    press(cardButton("Rediseñar la portada", "Hecha"));
    const booked = () => appStore.getState().economy!.month.filter((e) => e.account === lowest.id && e.kind.startsWith("invoice"));
    expect(booked().map((e) => [e.kind, e.amount, e.note])).toEqual([
      ["invoice", 880, "Tarea «Rediseñar la portada» (grande) +10 %"],
    ]);
    boardCaughtUp();
    press(cardButton("Rediseñar la portada", "Reabrir"));
    expect(booked().map((e) => [e.kind, e.amount])).toEqual([
      ["invoice", 880],
      ["invoice-void", -880],
    ]);
    boardCaughtUp();
    expect(card("Rediseñar la portada")?.closest(".task-column")?.getAttribute("data-status")).toBe("todo");
  });
});
