import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setBackend } from "../core/link";
import type { Agent, Floor } from "../core/records";
import { initialStoreData } from "../core/state";
import { appStore } from "../core/store";
import { makeAgent, makeFloor } from "../core/testFixtures";
import { mount, press, run, type Mounted } from "../frame/testing";
import { FloorSettingsDialog } from "./FloorSettingsDialog";
import { buttonNamed, field, recordingBackend, tick, typeInto, type Call } from "./testing";

const sound = { enabled: false, volume: 0.5, ambient: true };
const floor = makeFloor({ id: "f1", name: "Tienda", color: "#7F77DD", rootPath: "C:\\dev\\tienda" });
let view: Mounted | undefined;
let calls: Call[];
const closed = vi.fn();

beforeEach(() => {
  calls = recordingBackend();
  closed.mockClear();
  appStore.setState({ ...initialStoreData(sound), source: "server", floors: { f1: floor } });
});
afterEach(() => {
  view?.unmount();
  view = undefined;
  setBackend(null);
});

const setAgents = (agents: Agent[]) => run(() => appStore.setState({ agents: Object.fromEntries(agents.map((a) => [a.id, a])) }));
const setFloor = (fields: Partial<Floor>) => run(() => appStore.setState((s) => ({ floors: { f1: { ...s.floors.f1, ...fields } } })));
const open = () => (view = mount(<FloorSettingsDialog floorId="f1" onClose={closed} />));
const root = () => view!.container;
const input = (label: string) => field(root(), label).querySelector("input")!;
const save = () => buttonNamed(root(), "Guardar");
const submit = () => run(() => save().form!.requestSubmit(save()));
const note = () => root().querySelector(".folder-note")?.textContent ?? null;
const pressed = () => [...root().querySelectorAll('[aria-pressed="true"]')].map((b) => b.getAttribute("aria-label"));

describe("saving", () => {
  it("sends only createFolder when nothing changed, then closes", () => {
    open();
    submit();
    expect(calls).toEqual([["updateFloor", ["f1", { createFolder: true }]]]);
    expect(closed).toHaveBeenCalledOnce();
  });

  it("sends only the colour and createFolder when only the colour changed", () => {
    open();
    expect(pressed()).toEqual(["Color #7F77DD"]);
    press(root().querySelector('[aria-label="Color #D85A30"]'));
    submit();
    expect(calls).toEqual([["updateFloor", ["f1", { color: "#D85A30", createFolder: true }]]]);
    expect(Object.keys(calls[0][1][1] as object)).toEqual(["color", "createFolder"]);
  });

  it("sends the trimmed name and folder and the create-folder tick", () => {
    open();
    typeInto(input("Nombre"), "  Tienda online ");
    typeInto(input("Carpeta del piso"), " D:\\web\\tienda ");
    tick(root().querySelector<HTMLInputElement>(".check-line input"));
    submit();
    expect(calls).toEqual([["updateFloor", ["f1", { name: "Tienda online", rootPath: "D:\\web\\tienda", createFolder: false }]]]);
  });

  it.each([
    ["an empty name", "Nombre", "   "],
    ["a folder of two characters", "Carpeta del piso", " D: "],
  ])("cannot save with %s", (_, label, text) => {
    open();
    typeInto(input(label), text);
    expect(save().disabled).toBe(true);
    submit();
    expect(calls).toEqual([]);
    expect(root().querySelector(".field-error")).toBeNull();
  });

  it("compares with the floor as the store holds it now, keeping what is being edited", () => {
    open();
    typeInto(input("Nombre"), "Tienda online");
    setFloor({ name: "Tienda online", color: "#1D9E75" });
    expect(input("Nombre").value).toBe("Tienda online");
    submit();
    expect(calls).toEqual([["updateFloor", ["f1", { color: "#7F77DD", createFolder: true }]]]);
  });

  it("marks no swatch for a colour outside the eight until one is clicked", () => {
    setFloor({ color: "#123456" });
    open();
    expect(pressed()).toEqual([]);
    press(root().querySelector('[aria-label="Color #8C6A4F"]'));
    expect(pressed()).toEqual(["Color #8C6A4F"]);
  });
});

describe("the folder note", () => {
  const agent = (id: string, name: string, fields: Partial<Agent> = {}) =>
    makeAgent({ id, floorId: "f1", name, allowedPaths: ["C:\\dev\\tienda"], ...fields });

  it("shows the tick box and note only while the folder differs", () => {
    open();
    expect(root().querySelector(".check-line")).toBeNull();
    typeInto(input("Carpeta del piso"), "C:\\dev\\tienda ");
    expect(note()).toBeNull();
    typeInto(input("Carpeta del piso"), "C:\\dev\\tienda2");
    expect(root().querySelector(".check-line")?.textContent).toBe("Crear la carpeta si no existe");
    expect(note()).toBe("Ningún agente del piso usa la carpeta actual.");
  });

  it.each([
    ["one agent", [agent("a1", "Lucía")], "server",
      "Lucía pasará a trabajar en la carpeta nueva y empezará una conversación nueva con Claude (el chat del calvorna se conserva)."],
    ["two agents in the simulator", [agent("a1", "Lucía"), agent("a2", "Tomás")], "sim",
      "Lucía, Tomás pasarán a trabajar en la carpeta nueva y empezarán una conversación nueva con Claude (el chat del calvorna se conserva). En el simulador la carpeta no se crea en el disco."],
    ["only retired, other-floor or other-folder agents", [
      agent("a1", "Lucía", { status: "retired" }),
      agent("a2", "Tomás", { floorId: "f2" }),
      agent("a3", "Sara", { allowedPaths: ["C:\\dev\\tienda\\web"] }),
    ], "server", "Ningún agente del piso usa la carpeta actual."],
  ] as const)("names the agents that follow the folder: %s", (_, agents, source, text) => {
    setAgents([...agents]);
    run(() => appStore.setState({ source }));
    open();
    typeInto(input("Carpeta del piso"), "D:\\nueva");
    expect(note()).toBe(text);
  });
});

it("shows only a line when the floor is gone, also when it goes while open", () => {
  open();
  run(() => appStore.setState({ floors: {} }));
  expect(root().textContent).toBe("Ese piso ya no existe.");
  expect(root().querySelector("form")).toBeNull();
});
