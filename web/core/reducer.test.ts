import { describe, expect, it } from "vitest";
import { defaultEconomySettings } from "./economy";
import type { BackendEvent, EventBody, Snapshot } from "./events";
import { isBackendEvent } from "./eventCheck";
import { reduceEvent, syncCurrentTask } from "./reducer";
import { builtInRoles } from "./roles";
import { initialStoreData, type StoreData } from "./state";
import { makeAgent, makeApproval, makeFloor, makeTask, makeVisitor, ts } from "./testFixtures";

const sound = { enabled: false, volume: 0.5, ambient: true };

/** A small building: two active floors and an archived one, three agents. */
function building(overrides: Partial<StoreData> = {}): StoreData {
  return {
    ...initialStoreData(sound),
    floors: {
      f1: makeFloor({ id: "f1", level: 1 }),
      f2: makeFloor({ id: "f2", level: 2 }),
      old: makeFloor({ id: "old", level: 3, status: "archived" }),
    },
    agents: {
      a1: makeAgent({ id: "a1", floorId: "f1", deskIndex: 0, state: "working", stateDetail: "leyendo" }),
      a2: makeAgent({ id: "a2", floorId: "f1", deskIndex: 3 }),
      a3: makeAgent({ id: "a3", floorId: "f2", deskIndex: 1 }),
    },
    approvals: { p1: makeApproval({ id: "p1", agentId: "a1" }) },
    ...overrides,
  };
}

function apply(state: StoreData, ...events: BackendEvent[]): StoreData {
  return events.reduce((s, e) => {
    expect(isBackendEvent(e), `fixture event ${e.type} must be well formed`).toBe(true);
    return { ...s, ...reduceEvent(s, e, new Date(ts)) };
  }, state);
}

const e = (fields: EventBody): BackendEvent => ({ ts, ...fields }) as BackendEvent;

describe("events that change one record leave every other record identical", () => {
  const cases: [string, BackendEvent, (before: StoreData, after: StoreData) => void][] = [
    ["agent.state sets state and detail", e({ type: "agent.state", agentId: "a2", state: "thinking", detail: "plan" }),
      (_, s) => expect(s.agents.a2).toMatchObject({ state: "thinking", stateDetail: "plan" })],
    ["agent.state without detail removes the detail", e({ type: "agent.state", agentId: "a1", state: "idle" }),
      (_, s) => expect("stateDetail" in s.agents.a1).toBe(false)],
    ["agent.tool updates the detail and the flash", e({ type: "agent.tool", agentId: "a2", tool: "bash", summary: "npm test" }),
      (_, s) => {
        expect(s.agents.a2).toMatchObject({ state: "idle", stateDetail: "npm test" });
        expect(s.toolFlash.a2).toEqual({ tool: "bash", summary: "npm test", ts });
      }],
    ["agent.paused", e({ type: "agent.paused", agentId: "a1" }),
      (_, s) => expect(s.agents.a1).toMatchObject({ status: "paused", state: "paused", stateDetail: "leyendo" })],
    ["agent.resumed", e({ type: "agent.resumed", agentId: "a1" }),
      (_, s) => expect(s.agents.a1).toMatchObject({ status: "active", state: "idle", stateDetail: "leyendo" })],
    ["agent.cost replaces the totals", e({ type: "agent.cost", agentId: "a1", tokensIn: 10, tokensOut: 20, usd: 0.5 }),
      (_, s) => expect(s.agents.a1).toMatchObject({ tokensIn: 10, tokensOut: 20, costUsd: 0.5 })],
    ["agent.approval.requested", e({ type: "agent.approval.requested", approvalId: "p2", agentId: "a2", description: "rm -rf dist" }),
      (_, s) => {
        expect(s.approvals.p2).toEqual({ id: "p2", agentId: "a2", kind: "command", description: "rm -rf dist", payload: null, status: "pending", ts });
        expect(s.agents.a2).toMatchObject({ state: "waiting-approval", stateDetail: "rm -rf dist" });
      }],
  ];

  it.each(cases)("%s", (_, event, check) => {
    const before = building();
    const after = apply(before, event);
    check(before, after);
    for (const id of Object.keys(before.agents)) {
      const touched = "agentId" in event && event.agentId === id;
      if (!touched) expect(after.agents[id], `agent ${id}`).toBe(before.agents[id]);
    }
    expect(after.floors).toBe(before.floors);
    expect(after.messages).toBe(before.messages);
  });
});

describe("events about records that are not held", () => {
  const unheld: BackendEvent[] = [
    e({ type: "floor.archived", floorId: "nope" }),
    e({ type: "agent.state", agentId: "nope", state: "working" }),
    e({ type: "agent.paused", agentId: "nope" }),
    e({ type: "agent.resumed", agentId: "nope" }),
    e({ type: "agent.retired", agentId: "nope" }),
    e({ type: "agent.cost", agentId: "nope", tokensIn: 1, tokensOut: 1, usd: 1 }),
    e({ type: "agent.approval.resolved", approvalId: "nope", approved: true }),
    e({ type: "agent.handoff", fromId: "a1", toId: "nope", summary: "x" }),
    e({ type: "agent.handoff", fromId: "a1", toId: "a3", summary: "other floor" }),
    e({ type: "agent.stream", agentId: "a1", text: "" }),
    e({ type: "economy.entry", entry: { id: "x", ts, account: "f1", kind: "adjust", amount: 5, note: "" } }),
  ];
  it.each(unheld.map((ev) => [ev.type, ev] as const))("%s changes nothing", (_, event) => {
    expect(reduceEvent(building(), event)).toEqual({});
  });

  it("still do the parts that need no record", () => {
    const state = apply(building(), e({ type: "agent.tool", agentId: "ghost", tool: "read", summary: "x" }));
    expect(state.toolFlash.ghost).toBeDefined();
    const moved = apply(building(), e({ type: "agent.moved", agentId: "ghost", floorId: "f2" }));
    expect(moved.arriving).toEqual({ ghost: true });
    expect(moved.elevatorLevel).toBe(2);
    const req = apply(building(), e({ type: "agent.approval.requested", approvalId: "q", agentId: "ghost", description: "d" }));
    expect(req.approvals.q.status).toBe("pending");
  });
});

describe("snapshot", () => {
  const snap = (fields: Partial<Snapshot> = {}): Snapshot => ({
    floors: [makeFloor({ id: "s1" })],
    agents: [makeAgent({ id: "b1", floorId: "s1" })],
    messages: [{ id: "m1", agentId: "b1", role: "user", text: "hola", ts }],
    approvals: [],
    ...fields,
  });

  it("replaces the data, empties the live cues and keeps the view state", () => {
    const before = building({
      selectedAgentId: "a1",
      selectedFloorId: "f1",
      cameraMode: "floor",
      toolFlash: { a1: { tool: "read", summary: "", ts } },
      streaming: { a1: "Hol" },
      arriving: { a1: true },
      visitorLog: { v: [] },
      visiting: { b1: 2, a1: 3 },
      elevatorLevel: 2,
      notice: "aviso",
      source: "server",
    });
    const message = snap().messages;
    const after = apply(before, e({ type: "snapshot", snapshot: { ...snap(), messages: message } }));
    expect(Object.keys(after.floors)).toEqual(["s1"]);
    expect(Object.keys(after.agents)).toEqual(["b1"]);
    expect(after.messages).toBe(message);
    expect(after).toMatchObject({
      approvals: {}, tasks: {}, visitors: {}, roles: {}, roster: {}, checkpoints: {},
      auth: null, quota: null, economy: null, setup: null,
      toolFlash: {}, streaming: {}, arriving: {},
      selectedAgentId: "a1", selectedFloorId: "f1", cameraMode: "floor",
      visitorLog: { v: [] }, elevatorLevel: 2, notice: "aviso", source: "server", dialog: null,
    });
    // a1 is gone, so its walk to a colleague is dropped; b1's stays.
    expect(after.visiting).toEqual({ b1: 2 });
  });

  it("counts the snapshots, and only them, so the view can tell a new building from a change in it", () => {
    let state = apply(building(), e({ type: "snapshot", snapshot: snap() }));
    const once = state.snapshotCount;
    state = apply(state, e({ type: "floor.created", floor: makeFloor({ id: "s2", level: 2 }) }));
    expect(state.snapshotCount).toBe(once);
    state = apply(state, e({ type: "snapshot", snapshot: snap() }));
    expect(state.snapshotCount).toBe(once + 1);
  });

  it.each([
    [{ done: false }, { kind: "setup" }],
    [{}, { kind: "setup" }],
    [{ done: true }, { kind: "tasks" }],
    [undefined, { kind: "tasks" }],
  ])("setup %j leaves dialog %j", (setup, dialog) => {
    const before = building({ dialog: { kind: "tasks" } });
    const full = setup && { baseDir: "", ownerName: "", companyName: "", ...setup };
    const after = apply(before, e({ type: "snapshot", snapshot: snap(full ? { setup: full as never } : {}) }));
    expect(after.dialog).toEqual(dialog);
  });

  it("points agents at the tasks they are doing, in snapshot order", () => {
    const after = apply(building(), e({
      type: "snapshot",
      snapshot: snap({
        tasks: [
          makeTask({ id: "t1", floorId: "s1", agentId: "b1", status: "doing" }),
          makeTask({ id: "t2", floorId: "s1", agentId: "b1", status: "todo" }),
        ],
        roles: [builtInRoles.qa],
      }),
    }));
    expect(after.agents.b1.currentTaskId).toBe("t1");
    expect(after.roles).toEqual({ qa: builtInRoles.qa });
  });
});

describe("agent.updated keeps what only events change", () => {
  it("keeps a held agent's state, detail and current task", () => {
    const before = building();
    const withTask = { ...before, agents: { ...before.agents, a1: { ...before.agents.a1, currentTaskId: "t9" } } };
    const incoming = makeAgent({ id: "a1", floorId: "f1", name: "Renombrada", state: "idle", stateDetail: "otro" });
    const after = apply(withTask, e({ type: "agent.updated", agent: incoming }));
    expect(after.agents.a1).toMatchObject({ name: "Renombrada", state: "working", stateDetail: "leyendo", currentTaskId: "t9" });
  });

  it("takes the event's state but no detail for a new agent", () => {
    const incoming = makeAgent({ id: "n", floorId: "f1", state: "thinking", stateDetail: "x", currentTaskId: "t" });
    const after = apply(building(), e({ type: "agent.updated", agent: incoming }));
    expect(after.agents.n.state).toBe("thinking");
    expect("stateDetail" in after.agents.n).toBe(false);
    expect("currentTaskId" in after.agents.n).toBe(false);
  });
});

describe("chat and streaming", () => {
  it("grows the partial reply, drops it on the agent's message and keeps it on the user's", () => {
    let s = apply(building(),
      e({ type: "agent.stream", agentId: "a1", text: "Hola" }),
      e({ type: "agent.stream", agentId: "a1", text: "Hola mundo" }));
    expect(s.streaming).toEqual({ a1: "Hola mundo" });
    s = apply(s, e({ type: "agent.message", agentId: "a1", role: "user", text: "¿y?" }));
    expect(s.streaming).toEqual({ a1: "Hola mundo" });
    s = apply(s, e({ type: "agent.message", id: "m7", agentId: "a1", role: "agent", text: "Hola mundo." }));
    expect(s.streaming).toEqual({});
    expect(s.messages.map((m) => [m.id.length > 0, m.role, m.text])).toEqual([
      [true, "user", "¿y?"],
      [true, "agent", "Hola mundo."],
    ]);
    expect(s.messages[1]).toEqual({ id: "m7", agentId: "a1", role: "agent", text: "Hola mundo.", ts });
  });

  it("gives each message without id its own id", () => {
    const s = apply(building(),
      e({ type: "agent.message", agentId: "a1", role: "user", text: "a" }),
      e({ type: "agent.message", agentId: "a1", role: "user", text: "b" }));
    expect(s.messages[0].id).not.toBe(s.messages[1].id);
    expect(s.messages[0].id).toMatch(/^[0-9a-f-]{36}$/);
  });
});

describe("movement cues", () => {
  it("moves the selected agent's floor selection and the elevator", () => {
    const before = building({ selectedAgentId: "a1", selectedFloorId: "f1", visiting: { a1: 3 } });
    const after = apply(before, e({ type: "agent.moved", agentId: "a1", floorId: "f2", deskIndex: 4 }));
    expect(after.agents.a1).toMatchObject({ floorId: "f2", deskIndex: 4 });
    expect(after).toMatchObject({ selectedFloorId: "f2", elevatorLevel: 2, arriving: { a1: true } });
  });

  it("drops the moved agent's pending visit, which names a desk of the floor it left, and keeps the others'", () => {
    const before = building({ visiting: { a1: 3, a2: 0 } });
    const after = apply(before, e({ type: "agent.moved", agentId: "a1", floorId: "f2" }));
    expect(after.visiting).toEqual({ a2: 0 });
    // Moving an agent that visits no one leaves the visits as they were.
    expect(apply(before, e({ type: "agent.moved", agentId: "a3", floorId: "f1" })).visiting).toBe(before.visiting);
  });

  it("leaves the elevator when the floor is archived and the selection when another agent moves", () => {
    const before = building({ selectedAgentId: "a2", selectedFloorId: "f1", elevatorLevel: 1 });
    const after = apply(before, e({ type: "agent.moved", agentId: "a1", floorId: "old" }));
    expect(after).toMatchObject({ elevatorLevel: 1, selectedFloorId: "f1" });
    expect(after.agents.a1.deskIndex).toBe(0);
  });

  it("sends an agent to a colleague's desk on a same-floor handoff", () => {
    const after = apply(building(), e({ type: "agent.handoff", fromId: "a1", toId: "a2", summary: "revisa" }));
    expect(after.visiting).toEqual({ a1: 3 });
  });

  it("retires: clears the selection and any visit, keeps the floor", () => {
    const before = building({ selectedAgentId: "a1", selectedFloorId: "f1", visiting: { a1: 3 } });
    const after = apply(before, e({ type: "agent.retired", agentId: "a1" }));
    expect(after.agents.a1).toMatchObject({ status: "retired", state: "idle", stateDetail: "leyendo" });
    expect(after).toMatchObject({ selectedAgentId: null, selectedFloorId: "f1", visiting: {} });
  });
});

describe("current task", () => {
  const doing = (id: string, agentId: string | null, status: "doing" | "done" = "doing") =>
    e({ type: "task.updated", task: makeTask({ id, floorId: "f1", agentId, status }) });

  it("follows the last task event of an agent doing two tasks", () => {
    let s = apply(building(), doing("X", "a2"), doing("Y", "a2"));
    expect(s.agents.a2.currentTaskId).toBe("Y");
    s = apply(s, doing("Y", "a2", "done"));
    expect("currentTaskId" in s.agents.a2).toBe(false);
    s = apply(s, doing("X", "a2"));
    expect(s.agents.a2.currentTaskId).toBe("X");
  });

  it("moves with a reassignment", () => {
    let s = apply(building(), doing("X", "a1"));
    const a3 = s.agents.a3;
    s = apply(s, doing("X", "a2"));
    expect("currentTaskId" in s.agents.a1).toBe(false);
    expect(s.agents.a2.currentTaskId).toBe("X");
    expect(s.agents.a3).toBe(a3);
  });

  it("returns the same map when no agent is affected", () => {
    const agents = building().agents;
    expect(syncCurrentTask(agents, makeTask({ id: "T", floorId: "f1", status: "todo" }))).toBe(agents);
  });
});

describe("visitors", () => {
  it("keeps the 20 newest tool uses, newest first", () => {
    let s = building();
    for (let i = 0; i < 25; i++) {
      s = apply(s, e({ type: "visitor.seen", visitor: makeVisitor({ id: "v1" }), tool: { tool: "read", summary: `#${i}` } }));
    }
    expect(s.visitorLog.v1).toHaveLength(20);
    expect(s.visitorLog.v1[0].summary).toBe("#24");
    expect(s.visitorLog.v1[19].summary).toBe("#5");
    const quiet = apply(s, e({ type: "visitor.seen", visitor: makeVisitor({ id: "v1", lastEvent: "Stop" }) }));
    expect(quiet.visitorLog).toBe(s.visitorLog);
    expect(quiet.toolFlash).toBe(s.toolFlash);
  });

  it("forgets a gone visitor but keeps its log", () => {
    let s = apply(building(), e({ type: "visitor.seen", visitor: makeVisitor({ id: "v1" }), tool: { tool: "bash", summary: "ls" } }));
    s = { ...s, selectedVisitorId: "v1" };
    s = apply(s, e({ type: "visitor.gone", visitorId: "v1" }));
    expect(s.visitors).toEqual({});
    expect(s.selectedVisitorId).toBeNull();
    expect(s.visitorLog.v1).toHaveLength(1);
    expect(s.toolFlash.v1).toBeDefined();
  });
});

describe("economy", () => {
  const entry = (id: string, amount: number, when: string, account = "f1") =>
    e({ type: "economy.entry", entry: { id, ts: when, account, kind: "adjust", amount, note: "" } });
  const now = new Date("2026-12-13T12:00:00Z");

  it("starts from the settings, books balances and keeps this month's entries only", () => {
    let s = apply(building(), e({ type: "economy.settings", settings: defaultEconomySettings }));
    expect(s.economy).toEqual({ settings: defaultEconomySettings, balances: {}, month: [] });
    for (const ev of [entry("e1", 1000, "2026-12-01T12:00:00Z"), entry("e2", -250, "2026-12-10T12:00:00Z"), entry("old", 7, "2026-10-01T12:00:00Z", "building")]) {
      s = { ...s, ...reduceEvent(s, ev, now) };
    }
    expect(s.economy!.balances).toEqual({ f1: 750, building: 7 });
    expect(s.economy!.month.map((x) => x.id)).toEqual(["e1", "e2"]);
  });

  it("starts a fresh month list when the held one is from an earlier month", () => {
    let s = apply(building(), e({ type: "economy.settings", settings: defaultEconomySettings }));
    s = { ...s, ...reduceEvent(s, entry("nov", 5, "2026-11-20T12:00:00Z"), new Date("2026-11-21T12:00:00Z")) };
    s = { ...s, ...reduceEvent(s, entry("dec", 5, "2026-12-02T12:00:00Z"), now) };
    expect(s.economy!.month.map((x) => x.id)).toEqual(["dec"]);
    expect(s.economy!.balances.f1).toBe(10);
  });

  it("changes settings without touching balances", () => {
    let s = apply(building(), e({ type: "economy.settings", settings: defaultEconomySettings }));
    s = { ...s, ...reduceEvent(s, entry("e1", 40, "2026-12-01T12:00:00Z"), now) };
    const month = s.economy!.month;
    s = apply(s, e({ type: "economy.settings", settings: { ...defaultEconomySettings, currency: "€" } }));
    expect(s.economy!.settings.currency).toBe("€");
    expect(s.economy!.balances).toEqual({ f1: 40 });
    expect(s.economy!.month).toBe(month);
  });
});

describe("simple replacements", () => {
  const cases: [BackendEvent, Partial<StoreData>][] = [
    [e({ type: "floor.created", floor: makeFloor({ id: "f9", level: 9 }) }), {}],
    [e({ type: "floor.archived", floorId: "f2" }), {}],
    [e({ type: "agent.approval.resolved", approvalId: "p1", approved: false }), {}],
    [e({ type: "agent.checkpoint", agentId: "a1", at: ts }), { checkpoints: { a1: ts } }],
    [e({ type: "plan.quota", quota: { status: "warning", utilization: 82 } }), { quota: { status: "warning", utilization: 82 } }],
    [e({ type: "auth.updated", auth: "api" }), { auth: "api" }],
    [e({ type: "claude.login", login: { state: "waiting", url: "https://x" } }), { claudeLogin: { state: "waiting", url: "https://x" } }],
    [e({ type: "notice", text: "Sin conexión" }), { notice: "Sin conexión" }],
    [e({ type: "setup.updated", setup: { done: false, baseDir: "D:\\x", ownerName: "Ana", companyName: "Co" } }),
      { setup: { done: false, baseDir: "D:\\x", ownerName: "Ana", companyName: "Co" }, dialog: null }],
    [e({ type: "role.updated", role: { ...builtInRoles.qa, label: "QA" } }), { roles: { qa: { ...builtInRoles.qa, label: "QA" } } }],
  ];
  it.each(cases.map(([ev, expected]) => [ev.type, ev, expected] as const))("%s", (_, event, expected) => {
    const s = apply(building(), event);
    expect(s).toMatchObject(expected);
    if (event.type === "floor.created") expect(s.floors.f9.level).toBe(9);
    if (event.type === "floor.archived") expect(s.floors.f2.status).toBe("archived");
    if (event.type === "agent.approval.resolved") {
      expect(s.approvals.p1).toEqual({ ...building().approvals.p1, status: "denied" });
    }
  });

  it("gives no fields for an event that changes nothing", () => {
    const s = building();
    expect(reduceEvent(s, e({ type: "agent.state", agentId: "a1", state: "working", detail: "leyendo" }))).toEqual({});
    expect(reduceEvent(s, { type: "made.up", ts } as unknown as BackendEvent)).toEqual({});
  });
});
