import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DialogRequest } from "../core/dialogs";
import { initialStoreData } from "../core/state";
import { appStore } from "../core/store";
import { makeAgent, makeFloor } from "../core/testFixtures";
import { DialogHost } from "./DialogHost";
import { installKeyboardShortcuts, shortcutTable } from "./shortcuts";
import { mount, run, type Mounted } from "./testing";

vi.mock("./openCompactWindow", () => ({ openCompactWindow: vi.fn() }));
const { openCompactWindow } = await import("./openCompactWindow");

const sound = { enabled: false, volume: 0.5, ambient: true };
let uninstall: (() => void) | undefined;
let view: Mounted | undefined;

beforeEach(() => {
  appStore.setState({
    ...initialStoreData(sound),
    floors: {
      low: makeFloor({ id: "low", name: "Planta", level: 1 }),
      mid: makeFloor({ id: "mid", name: "Medio", level: 2 }),
      top: makeFloor({ id: "top", name: "Ático", level: 5 }),
      old: makeFloor({ id: "old", name: "Archivado", level: 0, status: "archived" }),
    },
    agents: {
      // Desk order differs from store order on purpose.
      c: makeAgent({ id: "c", floorId: "low", name: "Carla", deskIndex: 4 }),
      a: makeAgent({ id: "a", floorId: "low", name: "Ana", deskIndex: 0 }),
      r: makeAgent({ id: "r", floorId: "low", name: "Rita", deskIndex: 2, status: "retired" }),
      b: makeAgent({ id: "b", floorId: "low", name: "Beto", deskIndex: 1 }),
      z: makeAgent({ id: "z", floorId: "top", name: "Zoe", deskIndex: 0, status: "retired" }),
    },
  });
  uninstall = installKeyboardShortcuts(appStore.getState);
  vi.mocked(openCompactWindow).mockClear();
});
afterEach(() => {
  uninstall?.();
  view?.unmount();
  view = undefined;
  document.body.innerHTML = "";
});

interface KeyOptions {
  ctrl?: boolean;
  alt?: boolean;
  meta?: boolean;
  shift?: boolean;
  altGraph?: boolean;
  target?: EventTarget;
}

/** Presses a key on `target` (the page body by default); returns whether the handler stopped its default action. */
function press(key: string, options: KeyOptions = {}): boolean {
  const event = new KeyboardEvent("keydown", {
    key,
    bubbles: true,
    cancelable: true,
    ctrlKey: options.ctrl,
    altKey: options.alt,
    metaKey: options.meta,
    shiftKey: options.shift,
  });
  if (options.altGraph) Object.defineProperty(event, "getModifierState", { value: (name: string) => name === "AltGraph" });
  run(() => {
    (options.target ?? document.body).dispatchEvent(event);
  });
  return event.defaultPrevented;
}

const state = () => appStore.getState();
const dialog = () => state().dialog;

describe("the key table with no dialog open", () => {
  it.each<[string, string, () => unknown, unknown]>([
    ["c", "cut view", () => state().cameraMode, "cut"],
    ["a", "approvals", dialog, { kind: "approvals" }],
    ["R", "report", dialog, { kind: "report" }],
    ["?", "help", dialog, { kind: "shortcuts" }],
  ])("%s opens the %s", (key, _, read, expected) => {
    run(() => state().enterFloor("mid"));
    press(key, { shift: key === key.toUpperCase() });
    expect(read()).toEqual(expected);
  });

  it("T and H pass the floor only in the floor view; E and N pass the selected floor in either", () => {
    run(() => appStore.setState({ selectedFloorId: "mid", cameraMode: "cut" }));
    const opened = (key: string) => {
      run(() => state().openDialog(null));
      press(key);
      return dialog();
    };
    expect(opened("t")).toEqual({ kind: "tasks", floorId: undefined });
    expect(opened("h")).toEqual({ kind: "history", floorId: undefined });
    expect(opened("e")).toEqual({ kind: "economy", floorId: "mid" });
    expect(opened("n")).toEqual({ kind: "createAgent", floorId: "mid" });
    run(() => state().enterFloor("top"));
    expect(opened("T")).toEqual({ kind: "tasks", floorId: "top" });
    expect(opened("H")).toEqual({ kind: "history", floorId: "top" });
    run(() => appStore.setState({ selectedFloorId: null }));
    expect(opened("n")).toEqual({ kind: "createAgent", floorId: undefined });
  });

  it("digits enter the floors counted from the bottom; a missing one does nothing", () => {
    press("1");
    expect(state()).toMatchObject({ selectedFloorId: "low", cameraMode: "floor" });
    press("3");
    expect(state().selectedFloorId).toBe("top");
    press("4");
    press("0");
    expect(state().selectedFloorId).toBe("top");
  });

  it("P enters the selected floor, else the lowest, and nothing without floors", () => {
    press("p");
    expect(state()).toMatchObject({ selectedFloorId: "low", cameraMode: "floor" });
    run(() => appStore.setState({ selectedFloorId: "top", cameraMode: "cut" }));
    press("P");
    expect(state()).toMatchObject({ selectedFloorId: "top", cameraMode: "floor" });
    run(() => appStore.setState({ floors: {}, selectedFloorId: null, cameraMode: "cut" }));
    press("p");
    expect(state().cameraMode).toBe("cut");
  });

  it("S turns sound on and off keeping its other settings; M opens the compact window", () => {
    run(() => appStore.setState({ sound: { enabled: false, volume: 0.3, ambient: false } }));
    press("s");
    expect(state().sound).toEqual({ enabled: true, volume: 0.3, ambient: false });
    press("S", { shift: true });
    expect(state().sound).toEqual({ enabled: false, volume: 0.3, ambient: false });
    press("m");
    expect(openCompactWindow).toHaveBeenCalledTimes(1);
  });

  it("stops the default action only of the keys it serves", () => {
    expect(press("a")).toBe(true);
    run(() => state().openDialog(null));
    expect(press("x")).toBe(false);
    expect(press("F5")).toBe(false);
  });
});

describe("keys it leaves alone", () => {
  it.each<[string, KeyOptions]>([
    ["Ctrl+C", { ctrl: true }],
    ["Alt+C", { alt: true }],
    ["Meta+C", { meta: true }],
  ])("%s does nothing", (_, options) => {
    run(() => state().enterFloor("mid"));
    press("c", options);
    press("a", options);
    expect(state()).toMatchObject({ cameraMode: "floor", dialog: null });
  });

  it.each([
    ["a text field", () => Object.assign(document.createElement("input"), { type: "text" })],
    ["a slider", () => Object.assign(document.createElement("input"), { type: "range" })],
    ["a check box", () => Object.assign(document.createElement("input"), { type: "checkbox" })],
    ["a list", () => document.createElement("select")],
    ["a text area", () => document.createElement("textarea")],
    [
      "editable text",
      () => {
        const element = document.createElement("div");
        element.contentEditable = "true";
        // jsdom does not derive this from the attribute.
        Object.defineProperty(element, "isContentEditable", { value: true });
        return element;
      },
    ],
  ])("keys typed into %s do nothing, Escape included", (_, make) => {
    const field = document.body.appendChild(make());
    run(() => state().enterFloor("mid"));
    for (const key of ["c", "a", "1", "]", "?", "Escape"]) press(key, { target: field });
    expect(state()).toMatchObject({ cameraMode: "floor", selectedFloorId: "mid", selectedAgentId: null, dialog: null });
  });

  it("keys while a dialog is open do nothing", () => {
    run(() => state().openDialog({ kind: "roles" }));
    for (const key of ["1", "c", "a", "]", "?", "n"]) press(key);
    expect(state()).toMatchObject({ dialog: { kind: "roles" }, selectedFloorId: null, selectedAgentId: null });
  });
});

describe("Ctrl+K", () => {
  it.each<[string, KeyOptions]>([
    ["Ctrl+K", { ctrl: true }],
    ["Cmd+K", { meta: true }],
    ["Ctrl+Shift+K", { ctrl: true, shift: true }],
  ])("%s opens the search over another dialog and from a field", (_, options) => {
    run(() => state().openDialog({ kind: "setup" }));
    const field = document.body.appendChild(document.createElement("input"));
    const stopped = press(options.shift ? "K" : "k", { ...options, target: field });
    expect(stopped).toBe(true);
    expect(dialog()).toEqual({ kind: "search" });
  });
});

describe("Escape", () => {
  it("clears the agent, then the visitor, then goes back to the cut view; with a dialog open it only closes it", () => {
    view = mount(<DialogHost />);
    run(() => {
      state().enterFloor("low");
      state().selectAgent("a");
    });
    press("Escape");
    expect(state()).toMatchObject({ selectedAgentId: null, cameraMode: "floor" });
    run(() => appStore.setState({ selectedVisitorId: "v1" }));
    press("Escape");
    expect(state()).toMatchObject({ selectedVisitorId: null, cameraMode: "floor" });
    run(() => {
      state().selectAgent("b");
      state().openDialog({ kind: "report" } satisfies DialogRequest);
    });
    press("Escape");
    expect(state()).toMatchObject({ dialog: null, selectedAgentId: "b", cameraMode: "floor" });
    press("Escape");
    press("Escape");
    expect(state()).toMatchObject({ selectedAgentId: null, cameraMode: "cut" });
  });
});

describe("walking the floor's agents", () => {
  const walk = (key: string, times: number) => {
    const seen: (string | null)[] = [];
    for (let i = 0; i < times; i++) {
      press(key);
      seen.push(state().selectedAgentId);
    }
    return seen;
  };

  it("] goes by desk skipping the retired and wraps; [ goes back and wraps", () => {
    run(() => state().selectFloor("low"));
    expect(walk("]", 4)).toEqual(["a", "b", "c", "a"]);
    expect(walk("[", 3)).toEqual(["c", "b", "a"]);
  });

  it("[ with nobody selected takes the last agent; the lowest floor serves when none is selected", () => {
    expect(walk("[", 1)).toEqual(["c"]);
  });

  it("does nothing on a floor whose agents are all retired", () => {
    run(() => state().selectFloor("top"));
    expect(walk("]", 1)).toEqual([null]);
  });

  it("takes [ and ] typed with AltGr, which the browser reports as Ctrl+Alt, but not a plain Ctrl+Alt+]", () => {
    run(() => state().selectFloor("low"));
    press("]", { ctrl: true, alt: true });
    expect(state().selectedAgentId).toBeNull();
    press("]", { ctrl: true, alt: true, altGraph: true });
    expect(state().selectedAgentId).toBe("a");
    press("[", { ctrl: true, alt: true, altGraph: true });
    expect(state().selectedAgentId).toBe("c");
  });
});

describe("the shortcut table", () => {
  it("holds the sixteen entries in order, with an action for all but the three the handler serves", () => {
    expect(shortcutTable.map((entry) => entry.keys.join(" "))).toEqual([
      "1 … 9", "C", "P", "]", "[", "A", "T", "H", "R", "E", "N", "S", "M", "Ctrl+K", "Esc", "?",
    ]);
    expect(shortcutTable.filter((entry) => !entry.run).map((entry) => entry.keys[0])).toEqual(["1", "Ctrl+K", "Esc"]);
  });
});

describe("the help", () => {
  it("lists every entry's keys as caps, the dots as text, and the note", () => {
    view = mount(<DialogHost />);
    press("?");
    const box = document.querySelector('[role="dialog"]')!;
    expect(box.getAttribute("aria-label")).toBe("Atajos de teclado");
    const rows = [...box.querySelectorAll("dt")].map((dt) => [...dt.querySelectorAll("kbd")].map((k) => k.textContent));
    expect(rows).toHaveLength(16);
    expect(rows[0]).toEqual(["1", "9"]);
    expect(box.querySelector("dt")!.textContent).toBe("1 … 9");
    expect([...box.querySelectorAll("dd")].map((dd) => dd.textContent)).toEqual(shortcutTable.map((entry) => entry.label));
    expect(box.querySelector(".shortcut-note")?.textContent).toBe("Los atajos no actúan mientras escribes en un campo.");
  });
});
