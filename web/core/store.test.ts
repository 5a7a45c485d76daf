import { afterEach, describe, expect, it, vi } from "vitest";
import { roleIcon, roleLabel } from "./roles";
import { builtInRoles } from "./roles";
import { createAppStore } from "./store";
import { defaultEconomySettings } from "./economy";
import { makeAgent, makeApproval, makeFloor, makeTask, makeVisitor, ts } from "./testFixtures";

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
    ["a snapshot that is not a record", { type: "snapshot", ts, snapshot: [] }],
    ["agent.created at desk 6", { type: "agent.created", ts, agent: makeAgent({ id: "z", floorId: "f1", deskIndex: 6 }) }],
    ["agent.updated at desk -1", { type: "agent.updated", ts, agent: makeAgent({ id: "a1", floorId: "f2", deskIndex: -1 }) }],
    ["agent.moved to desk 2.5", { type: "agent.moved", ts, agentId: "a1", floorId: "f1", deskIndex: 2.5 }],
    ["economy.entry with an amount past exact integers", { type: "economy.entry", ts, entry: { id: "e", ts, account: "f1", kind: "adjust", amount: 1e300, note: "" } }],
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

describe("totals out of range", () => {
  const entry = (amount: number) => ({
    type: "economy.entry" as const,
    ts,
    entry: { id: `e${amount}`, ts, account: "f1", kind: "adjust", amount, note: "" },
  });

  it("refuses, with a warning, an entry that would take a balance past the exact amounts, either way", () => {
    const store = seeded();
    store.getState().applyEvent({ type: "economy.settings", ts, settings: defaultEconomySettings });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    store.getState().applyEvent(entry(Number.MAX_SAFE_INTEGER));
    store.getState().applyEvent(entry(1));
    expect(store.getState().economy?.balances.f1).toBe(Number.MAX_SAFE_INTEGER);
    store.getState().applyEvent(entry(-Number.MAX_SAFE_INTEGER));
    store.getState().applyEvent(entry(-Number.MAX_SAFE_INTEGER));
    store.getState().applyEvent(entry(-1));
    expect(store.getState().economy?.balances.f1).toBe(-Number.MAX_SAFE_INTEGER);
    expect(warn).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["a negative cost", { usd: -1e308, tokensIn: 10, tokensOut: 5 }, { costUsd: 0, tokensIn: 10, tokensOut: 5 }],
    ["negative tokens", { usd: 0.5, tokensIn: -3, tokensOut: -1 }, { costUsd: 0.5, tokensIn: 0, tokensOut: 0 }],
    ["a huge cost", { usd: 1e300, tokensIn: 2 ** 60, tokensOut: 5 }, { costUsd: Number.MAX_SAFE_INTEGER, tokensIn: Number.MAX_SAFE_INTEGER, tokensOut: 5 }],
  ])("agent.cost with %s is clamped into range with one warning", (_, cost, totals) => {
    const store = seeded();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    store.getState().applyEvent({ type: "agent.cost", ts, agentId: "a1", ...cost });
    expect(store.getState().agents.a1).toMatchObject(totals);
    expect(warn).toHaveBeenCalledTimes(1);
  });

  it("an agent record with negative or huge totals keeps the agent, its totals clamped, with one warning", () => {
    const store = createAppStore(sound);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const agents = [
      makeAgent({ id: "a1", floorId: "f1", costUsd: -1e308 }),
      makeAgent({ id: "a2", floorId: "f1", tokensOut: 1e20 }),
      makeAgent({ id: "a3", floorId: "f1", costUsd: 2.5 }),
    ];
    store.getState().applyEvent({ type: "snapshot", ts, snapshot: { floors: [makeFloor({ id: "f1" })], agents, messages: [], approvals: [] } });
    expect(Object.values(store.getState().agents).map((agent) => [agent.costUsd, agent.tokensOut])).toEqual([
      [0, 0],
      [0, Number.MAX_SAFE_INTEGER],
      [2.5, 0],
    ]);
    expect(warn).toHaveBeenCalledTimes(1);
    store.getState().applyEvent({ type: "agent.updated", ts, agent: { ...agents[2]!, tokensIn: -7 } });
    expect(store.getState().agents.a3!.tokensIn).toBe(0);
    expect(warn).toHaveBeenCalledTimes(2);
  });
});

describe("snapshots with malformed records", () => {
  it("keep every well-formed record, drop only the malformed ones and warn once with their number", () => {
    const store = seeded();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const good = {
      floor: makeFloor({ id: "g1" }),
      agent: makeAgent({ id: "ga", floorId: "g1", deskIndex: 5 }),
      message: { id: "m1", agentId: "ga", role: "agent", text: "hola", ts },
      approval: makeApproval({ id: "p1", agentId: "ga" }),
      task: makeTask({ id: "t1", floorId: "g1", agentId: "ga", status: "doing" }),
      visitor: makeVisitor({ id: "v2" }),
      role: builtInRoles.qa,
      entry: { id: "e1", ts, account: "g1", kind: "capital", amount: 1000, note: "" },
    };
    store.getState().applyEvent({
      type: "snapshot",
      ts,
      snapshot: {
        floors: [good.floor, { ...good.floor, id: "g2", level: "2" }],
        agents: [makeAgent({ id: "bad", floorId: "g1", deskIndex: 6 }), good.agent],
        messages: [good.message, { ...good.message, id: 7 }, null],
        approvals: [good.approval, { ...good.approval, id: "p2", status: "maybe" }],
        tasks: [good.task, { ...good.task, id: "t2", status: "someday" }],
        visitors: [good.visitor, { id: "v3" }],
        roles: [good.role, { ...good.role, key: "broken", permissions: null }],
        roster: "nothing",
        quota: { status: "full" },
        economy: {
          settings: defaultEconomySettings,
          balances: { g1: 1000, building: "mucho", other: Number.NaN },
          month: [good.entry, { ...good.entry, id: "e2", amount: "5" }],
        },
        checkpoints: { ga: ts, bad: 5 },
      },
    });
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0][0]).toContain("14 malformed records");
    const state = store.getState();
    expect(Object.keys(state.floors)).toEqual(["g1"]);
    expect(Object.keys(state.agents)).toEqual(["ga"]);
    expect(state.agents.ga.currentTaskId).toBe("t1");
    expect(state.messages).toEqual([good.message]);
    expect(Object.keys(state.approvals)).toEqual(["p1"]);
    expect(Object.keys(state.tasks)).toEqual(["t1"]);
    expect(Object.keys(state.visitors)).toEqual(["v2"]);
    expect(Object.keys(state.roles)).toEqual(["qa"]);
    expect(state.roster).toEqual({});
    expect(state.quota).toBeNull();
    expect(state.economy?.balances).toEqual({ g1: 1000 });
    expect(state.economy?.month).toEqual([good.entry]);
    expect(state.checkpoints).toEqual({ ga: ts });
  });

  it("a well-formed snapshot is applied as sent, without a warning", () => {
    const store = seeded();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const messages = [{ id: "m1", agentId: "a1", role: "user" as const, text: "hola", ts }];
    store.getState().applyEvent({ type: "snapshot", ts, snapshot: { floors: [], agents: [], messages, approvals: [] } });
    expect(warn).not.toHaveBeenCalled();
    expect(store.getState().messages).toBe(messages);
  });
});

describe("ids that are names of members every object inherits", () => {
  it.each(["constructor", "toString", "__proto__", "valueOf"])("%s works like any other id", (id) => {
    const store = createAppStore(sound);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const apply = store.getState().applyEvent;

    // Not held yet: nothing is found under the name.
    apply({ type: "agent.state", ts, agentId: id, state: "working" });
    apply({ type: "agent.approval.resolved", ts, approvalId: id, approved: true });
    apply({ type: "economy.settings", ts, settings: defaultEconomySettings });
    apply({ type: "economy.entry", ts, entry: { id: "e1", ts, account: id, kind: "adjust", amount: 25, note: "" } });
    expect(store.getState().agents).toEqual({});
    expect(store.getState().approvals).toEqual({});
    expect(store.getState().economy?.balances[id]).toBe(25);
    apply({ type: "economy.entry", ts, entry: { id: "e2", ts, account: id, kind: "adjust", amount: -5, note: "" } });
    expect(store.getState().economy?.balances[id]).toBe(20);

    apply({
      type: "snapshot",
      ts,
      snapshot: {
        floors: [makeFloor({ id })],
        agents: [makeAgent({ id, floorId: id })],
        messages: [],
        approvals: [makeApproval({ id, agentId: id })],
        tasks: [makeTask({ id, floorId: id, agentId: id, status: "doing" })],
        visitors: [makeVisitor({ id })],
        roles: [{ ...builtInRoles.qa, key: id, label: "Rara" }],
        roster: [],
        economy: { settings: defaultEconomySettings, balances: JSON.parse(`{"${id}": 70}`), month: [] },
        checkpoints: JSON.parse(`{"${id}": "${ts}"}`),
      },
    });
    let state = store.getState();
    expect(Object.keys(state.floors)).toEqual([id]);
    expect(state.agents[id]).toMatchObject({ id, floorId: id, currentTaskId: id });
    expect(state.approvals[id].status).toBe("pending");
    expect(state.tasks[id].id).toBe(id);
    expect(state.visitors[id].id).toBe(id);
    expect(roleLabel(state.roles, id)).toBe("Rara");
    expect(state.economy?.balances[id]).toBe(70);
    expect(state.checkpoints[id]).toBe(ts);

    apply({ type: "agent.state", ts, agentId: id, state: "thinking", detail: "planeando" });
    apply({ type: "agent.tool", ts, agentId: id, tool: "read", summary: "leyendo" });
    apply({ type: "agent.stream", ts, agentId: id, text: "parcial" });
    apply({ type: "agent.approval.resolved", ts, approvalId: id, approved: false });
    apply({ type: "visitor.seen", ts, visitor: makeVisitor({ id }), tool: { tool: "bash", summary: "ls" } });
    apply({ type: "economy.entry", ts, entry: { id: "e3", ts, account: id, kind: "adjust", amount: 5, note: "" } });
    apply({ type: "agent.moved", ts, agentId: id, floorId: id, deskIndex: 4 });
    store.getState().selectAgent(id);
    state = store.getState();
    expect(state.agents[id]).toMatchObject({ state: "thinking", stateDetail: "leyendo", deskIndex: 4 });
    expect(state.toolFlash[id]).toMatchObject({ tool: "bash", summary: "ls" });
    expect(state.streaming[id]).toBe("parcial");
    expect(state.approvals[id].status).toBe("denied");
    expect(state.visitorLog[id]).toHaveLength(1);
    expect(state.economy?.balances[id]).toBe(75);
    expect(state.arriving[id]).toBe(true);
    expect(state.selectedFloorId).toBe(id);

    store.getState().markArrived(id);
    apply({ type: "visitor.gone", ts, visitorId: id });
    expect(Object.hasOwn(store.getState().arriving, id)).toBe(false);
    expect(store.getState().visitors).toEqual({});
    expect(warn).not.toHaveBeenCalled();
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

describe("role labels and icons", () => {
  it("follow role.updated and snapshots in the state that subscribers are given", () => {
    const store = seeded();
    const seen: string[] = [];
    store.subscribe((state) => seen.push(`${roleIcon(state.roles, "developer")} ${roleLabel(state.roles, "developer")}`));
    store.getState().applyEvent({ type: "role.updated", ts, role: { ...builtInRoles.developer, label: "Ingeniería", icon: "⚙️" } });
    store.getState().applyEvent({ type: "snapshot", ts, snapshot: { floors: [], agents: [], messages: [], approvals: [] } });
    expect(seen).toEqual(["⚙️ Ingeniería", "💻 Desarrollo"]);
  });
});
