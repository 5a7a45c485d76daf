import { afterEach, describe, expect, it, vi } from "vitest";
import { roleIcon, roleLabel, setRoleLookup } from "./roles";
import { builtInRoles } from "./roles";
import { createAppStore } from "./store";
import { makeAgent, makeFloor, makeVisitor, ts } from "./testFixtures";

const sound = { enabled: false, volume: 0.5, ambient: true };

function seeded() {
  const store = createAppStore(sound);
  store.getState().applyEvent({ type: "floor.created", ts, floor: makeFloor({ id: "f1" }) });
  store.getState().applyEvent({ type: "floor.created", ts, floor: makeFloor({ id: "f2", level: 2 }) });
  store.getState().applyEvent({ type: "agent.created", ts, agent: makeAgent({ id: "a1", floorId: "f2" }) });
  store.getState().applyEvent({ type: "visitor.seen", ts, visitor: makeVisitor({ id: "v1" }) });
  return store;
}

afterEach(() => {
  setRoleLookup({});
  vi.restoreAllMocks();
});

describe("malformed events", () => {
  const malformed: [string, unknown][] = [
    ["null", null],
    ["a string", "agent.state"],
    ["an array", []],
    ["no type", { ts }],
    ["an unknown type", { type: "agent.exploded", ts, agentId: "a1" }],
    ["no ts", { type: "notice", text: "x" }],
    ["agent.state without agentId", { type: "agent.state", ts, state: "working" }],
    ["agent.state with an unknown state", { type: "agent.state", ts, agentId: "a1", state: "dancing" }],
    ["a snapshot whose floors is not a list", { type: "snapshot", ts, snapshot: { floors: {}, agents: [], messages: [], approvals: [] } }],
    ["a snapshot without messages", { type: "snapshot", ts, snapshot: { floors: [], agents: [], approvals: [] } }],
    ["a snapshot with a broken agent", { type: "snapshot", ts, snapshot: { floors: [], agents: [{ id: "x" }], messages: [], approvals: [] } }],
    ["agent.created without a look", { type: "agent.created", ts, agent: { ...makeAgent({ id: "z", floorId: "f1" }), look: null } }],
    ["agent.moved with a text desk", { type: "agent.moved", ts, agentId: "a1", floorId: "f1", deskIndex: "2" }],
    ["economy.entry with a text amount", { type: "economy.entry", ts, entry: { id: "e", ts, account: "f1", kind: "adjust", amount: "5", note: "" } }],
    ["visitor.seen with a broken tool", { type: "visitor.seen", ts, visitor: makeVisitor({ id: "v9" }), tool: { tool: 3 } }],
    ["role.updated without permissions", { type: "role.updated", ts, role: { ...builtInRoles.qa, permissions: undefined } }],
  ];

  it.each(malformed)("%s: ignored with one warning, store unchanged", (_, value) => {
    const store = seeded();
    const before = store.getState();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(() => store.getState().applyEvent(value)).not.toThrow();
    expect(store.getState()).toBe(before);
    expect(warn).toHaveBeenCalledTimes(1);
  });
});

describe("actions", () => {
  it("selectAgent takes the agent's floor and drops the visitor; null keeps both", () => {
    const store = seeded();
    store.getState().selectVisitor("v1");
    store.getState().selectAgent("a1");
    expect(store.getState()).toMatchObject({ selectedAgentId: "a1", selectedVisitorId: null, selectedFloorId: "f2" });
    store.getState().selectFloor("f1");
    store.getState().selectAgent("unknown");
    expect(store.getState()).toMatchObject({ selectedAgentId: "unknown", selectedFloorId: "f1" });
    store.setState({ selectedVisitorId: "v1" });
    store.getState().selectAgent(null);
    expect(store.getState()).toMatchObject({ selectedAgentId: null, selectedVisitorId: "v1", selectedFloorId: "f1" });
  });

  it("selectVisitor clears the agent, also with null", () => {
    const store = seeded();
    store.getState().selectAgent("a1");
    store.getState().selectVisitor(null);
    expect(store.getState()).toMatchObject({ selectedAgentId: null, selectedVisitorId: null });
  });

  it("enterFloor, setCameraMode, openDialog, setNotice, setSource, setSound", () => {
    const store = seeded();
    store.getState().enterFloor("f1");
    expect(store.getState()).toMatchObject({ selectedFloorId: "f1", cameraMode: "floor" });
    store.getState().setCameraMode("cut");
    store.getState().openDialog({ kind: "history", floorId: "f1" });
    store.getState().setNotice("hola");
    store.getState().setSource("sim");
    store.getState().setSound({ enabled: true, volume: 1, ambient: false });
    expect(store.getState()).toMatchObject({
      cameraMode: "cut",
      dialog: { kind: "history", floorId: "f1" },
      notice: "hola",
      source: "sim",
      sound: { enabled: true, volume: 1, ambient: false },
    });
  });

  it("clearVisit and markArrived remove one entry and leave a missing one alone", () => {
    const store = seeded();
    store.setState({ visiting: { a1: 2 }, arriving: { a1: true } });
    const arriving = store.getState().arriving;
    store.getState().clearVisit("a1");
    store.getState().markArrived("nobody");
    expect(store.getState().visiting).toEqual({});
    expect(store.getState().arriving).toBe(arriving);
  });

  it("does not notify subscribers for an event that changes nothing", () => {
    const store = seeded();
    const listener = vi.fn();
    store.subscribe(listener);
    store.getState().applyEvent({ type: "agent.paused", ts, agentId: "nobody" });
    expect(listener).not.toHaveBeenCalled();
  });
});

describe("a selected floor that stops being shown", () => {
  const snapshotWith = (floors: ReturnType<typeof makeFloor>[]) => ({ type: "snapshot", ts, snapshot: { floors, agents: [], messages: [], approvals: [] } });
  const gone: [string, (store: ReturnType<typeof seeded>) => void][] = [
    ["archived", (store) => store.getState().applyEvent({ type: "floor.archived", ts, floorId: "f2" })],
    ["updated to archived", (store) => store.getState().applyEvent({ type: "floor.updated", ts, floor: makeFloor({ id: "f2", level: 2, status: "archived" }) })],
    ["missing from a snapshot", (store) => store.getState().applyEvent(snapshotWith([makeFloor({ id: "f1" })]))],
  ];

  it.each(gone)("%s: the selection is dropped and a floor view of it returns to the cut view", (_, drop) => {
    for (const mode of ["cut", "floor"] as const) {
      const store = seeded();
      store.getState().selectFloor("f2");
      store.getState().setCameraMode(mode);
      drop(store);
      expect(store.getState()).toMatchObject({ selectedFloorId: null, cameraMode: "cut" });
    }
  });

  it("keeps the selection and the view when another floor goes or the selected one changes", () => {
    const store = seeded();
    store.getState().enterFloor("f2");
    store.getState().applyEvent({ type: "floor.archived", ts, floorId: "f1" });
    store.getState().applyEvent({ type: "floor.updated", ts, floor: makeFloor({ id: "f2", level: 2, name: "Nuevo" }) });
    store.getState().applyEvent(snapshotWith([makeFloor({ id: "f2", level: 2 })]));
    expect(store.getState()).toMatchObject({ selectedFloorId: "f2", cameraMode: "floor" });
  });
});

describe("role lookup", () => {
  it("follows role.updated and snapshots at once", () => {
    const store = seeded();
    store.getState().applyEvent({ type: "role.updated", ts, role: { ...builtInRoles.developer, label: "Ingeniería", icon: "⚙️" } });
    expect(roleLabel("developer")).toBe("Ingeniería");
    expect(roleIcon("developer")).toBe("⚙️");
    store.getState().applyEvent({ type: "snapshot", ts, snapshot: { floors: [], agents: [], messages: [], approvals: [] } });
    expect(roleLabel("developer")).toBe("Desarrollo");
  });
});
