// The search palette in the dialog host: the keys of its field, what choosing
// does, and how it asks the backend for messages (a recording query set for
// the timing, the socket.io test backend for what travels on the wire).
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { recordHandlers } from "../../tests/backend/recorder";
import { TestBackend } from "../../tests/backend/testBackend";
import { until } from "../../tests/backend/until";
import { connectBackend, setBackend, type BackendConnection, type QuerySet } from "../core/link";
import type { Message } from "../core/records";
import { initialStoreData } from "../core/state";
import { appStore } from "../core/store";
import { makeAgent, makeFloor } from "../core/testFixtures";
import { DialogHost } from "./DialogHost";
import { installKeyboardShortcuts } from "./shortcuts";
import { mount, run, type Mounted } from "./testing";

const sound = { enabled: false, volume: 0.5, ambient: true };
let view: Mounted | undefined;
let uninstall: (() => void) | undefined;
let link: BackendConnection | undefined;
let backend: TestBackend | undefined;

const building = {
  floors: { f1: makeFloor({ id: "f1", name: "Tienda online", level: 1 }), f2: makeFloor({ id: "f2", name: "App móvil", level: 2 }) },
  agents: {
    a1: makeAgent({ id: "a1", floorId: "f1", name: "Lucía", role: "designer" }),
    a2: makeAgent({ id: "a2", floorId: "f2", name: "Tomás" }),
  },
};

const message = (id: string, text: string, agentId = "a1"): Message => ({ id, agentId, role: "agent", text, ts: "2026-12-13T10:00:00" });

beforeEach(() => {
  appStore.setState({ ...initialStoreData(sound), ...building });
  view = mount(<DialogHost />);
  uninstall = installKeyboardShortcuts(appStore.getState);
});
afterEach(async () => {
  uninstall?.();
  view?.unmount();
  view = undefined;
  link?.close();
  link = undefined;
  setBackend(null);
  vi.useRealTimers();
  await backend?.close();
  backend = undefined;
});

const field = () => document.querySelector<HTMLInputElement>('input[aria-label="Buscar"]')!;
const results = () => [...document.querySelectorAll<HTMLElement>('[role="option"]')];
const titles = () => results().map((r) => r.querySelector(".search-title")?.textContent);
const selectedTitle = () => document.querySelector('[aria-selected="true"] .search-title')?.textContent;

function openSearch() {
  run(() => appStore.getState().openDialog({ kind: "search" }));
}

function type(text: string) {
  const input = field();
  run(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function key(name: string, options: KeyboardEventInit = {}) {
  run(() => {
    field().dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true, ...options }));
  });
}

/** A query set whose message searches the test answers by hand. */
function recordingQueries() {
  const asked: { text: string; answer(messages: Message[]): Promise<void> }[] = [];
  const queries = {
    searchMessages: (text: string) =>
      new Promise<Message[]>((resolve) => {
        asked.push({
          text,
          answer: (messages) =>
            act(async () => {
              resolve(messages);
            }),
        });
      }),
  } as unknown as QuerySet;
  setBackend(null, queries);
  return asked;
}

describe("the field and its keys", () => {
  it("has the focus on opening, walks the list with the arrows, and Enter chooses", () => {
    openSearch();
    expect(document.activeElement).toBe(field());
    expect(selectedTitle()).toBe("Nuevo agente");
    key("ArrowUp");
    expect(selectedTitle()).toBe("Nuevo agente");
    for (let i = 0; i < 12; i++) key("ArrowDown");
    expect(selectedTitle()).toBe("Nuevo piso");
    type("a");
    // Every change of the text goes back to the first result.
    expect(selectedTitle()).toBe(titles()[0]);
    type("lucia");
    expect(titles()).toEqual(["🎨 Lucía"]);
    key("Enter");
    expect(appStore.getState()).toMatchObject({ dialog: null, selectedAgentId: "a1", selectedFloorId: "f1", cameraMode: "floor" });
  });

  it("with an empty field Enter opens the new agent editor, replacing the search", () => {
    openSearch();
    key("Enter");
    expect(appStore.getState().dialog).toEqual({ kind: "createAgent", floorId: undefined });
  });

  it("selects under the pointer and chooses on a click", () => {
    openSearch();
    type("piso");
    const [, second] = results();
    run(() => second!.dispatchEvent(new MouseEvent("mouseover", { bubbles: true })));
    expect(second!.getAttribute("aria-selected")).toBe("true");
    run(() => second!.click());
    expect(appStore.getState().dialog).toEqual({ kind: "createFloor" });
  });

  it("says when nothing matches, with the text as typed, and Enter then does nothing", () => {
    openSearch();
    type("  zz ");
    expect(document.querySelector(".search-empty")?.textContent).toBe("Nada con «  zz ».");
    key("Enter");
    expect(appStore.getState().dialog).toEqual({ kind: "search" });
  });

  it("keeps its text when Ctrl+K comes again, and starts empty when opened anew", () => {
    openSearch();
    type("tienda");
    key("k", { ctrlKey: true });
    expect(field().value).toBe("tienda");
    run(() => appStore.getState().openDialog(null));
    openSearch();
    expect(field().value).toBe("");
  });

  it("keeps the selection inside a list that shrinks", () => {
    openSearch();
    for (let i = 0; i < 9; i++) key("ArrowDown");
    expect(selectedTitle()).toBe("Nuevo piso");
    run(() => appStore.setState({ agents: {} }));
    expect(selectedTitle()).toBe("Nuevo piso");
  });

  it("brings the selection back to the last result of a list that shrinks, where rows arriving later leave it", () => {
    openSearch();
    type("a");
    const fullLength = titles().length;
    for (let i = 0; i < fullLength; i++) key("ArrowDown");
    expect(selectedTitle()).toBe(titles()[fullLength - 1]);
    run(() => appStore.setState({ agents: {}, floors: {} }));
    const shrunk = titles().length;
    expect(shrunk).toBeLessThan(fullLength);
    expect(selectedTitle()).toBe(titles()[shrunk - 1]);
    run(() => appStore.setState(building));
    expect(titles()).toHaveLength(fullLength);
    expect(selectedTitle()).toBe(titles()[shrunk - 1]);
  });
});

describe("asking the backend for messages", () => {
  beforeEach(() => vi.useFakeTimers());

  it("never for under three characters, once per pause with the last text, trimmed", () => {
    const asked = recordingQueries();
    openSearch();
    type("ab ");
    run(() => vi.advanceTimersByTime(1000));
    expect(asked).toEqual([]);
    type(" abc");
    run(() => vi.advanceTimersByTime(150));
    type(" abcd ");
    run(() => vi.advanceTimersByTime(199));
    expect(asked).toEqual([]);
    run(() => vi.advanceTimersByTime(1));
    expect(asked.map((a) => a.text)).toEqual(["abcd"]);
    type(" abcd  ");
    run(() => vi.advanceTimersByTime(1000));
    expect(asked).toHaveLength(1);
  });

  it("drops a late answer for an older text and keeps the last answer taken", async () => {
    const asked = recordingQueries();
    openSearch();
    type("hola");
    run(() => vi.advanceTimersByTime(200));
    type("holas");
    run(() => vi.advanceTimersByTime(200));
    await asked[1]!.answer([message("new", "holas a todos")]);
    await asked[0]!.answer([message("old", "hola viejo")]);
    expect(titles()).toEqual(["Lucía: …holas a todos…"]);
    // Shorter than three characters the taken answer still serves.
    type("ho");
    expect(titles()).toEqual(["Lucía: …holas a todos…", "Reporte de hoy"]);
  });
});

describe("over the socket", () => {
  it("sends the trimmed text as the query's argument and lists a message found in both places once", async () => {
    const stored = message("m1", "la portada está lista");
    backend = await TestBackend.start({
      snapshot: { floors: Object.values(building.floors), agents: Object.values(building.agents), messages: [stored], approvals: [],
        setup: { done: true, baseDir: "C:\\dev", ownerName: "Ana", companyName: "Velkop Labs" } },
      replyToQuery: () => ({ value: [message("m0", "primera portada", "a2"), stored] }),
    });
    const handlers = recordHandlers((e) => appStore.getState().applyEvent(e));
    link = connectBackend(handlers.handlers, false, backend.url);
    await until(() => handlers.events.length === 1, "the snapshot");
    openSearch();
    type("  portada ");
    await until(() => backend!.queries.length === 1, "the message search");
    expect(backend.queries).toEqual([{ name: "searchMessages", argument: "portada" }]);
    await until(() => titles().length === 2, "the answer listed");
    expect(titles()).toEqual(["Lucía: …la portada está lista…", "Tomás: …primera portada…"]);
  });

  it("lists the good messages of an answer that holds unreadable items, and the page keeps working", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    backend = await TestBackend.start({
      snapshot: { floors: Object.values(building.floors), agents: Object.values(building.agents), messages: [], approvals: [],
        setup: { done: true, baseDir: "C:\\dev", ownerName: "Ana", companyName: "Velkop Labs" } },
      replyToQuery: () => ({ value: [null, { ...message("m9", "x"), text: 42 }, message("m1", "la portada está lista")] }),
    });
    const handlers = recordHandlers((e) => appStore.getState().applyEvent(e));
    link = connectBackend(handlers.handlers, false, backend.url);
    await until(() => handlers.events.length === 1, "the snapshot");
    openSearch();
    type("portada");
    await until(() => titles().length === 1, "the answer listed");
    expect(titles()).toEqual(["Lucía: …la portada está lista…"]);
    key("Enter");
    expect(appStore.getState()).toMatchObject({ dialog: null, selectedAgentId: "a1" });
    expect(warn).toHaveBeenCalledTimes(1);
  });
});
