import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Task } from "../records";
import type { NewAgent } from "../link/contract";
import { dayKey } from "../format";
import { createPageState } from "./pageState";
import { needsRealBackend, workNotKeptNotice } from "./core";
import { harness, memoryStorage, storedWorld, testStart, twoAgentWorld, type Harness } from "./testing";
import type { SimulatorWorld } from "./worlds";

beforeEach(() => {
  vi.useFakeTimers({ now: testStart });
});
afterEach(() => {
  vi.useRealTimers();
});

/** A world of two floors: "f1" with a1, a2, and "f2" with agents on desks 0, 1 and 3. */
function twoFloorWorld(): SimulatorWorld {
  const world = twoAgentWorld();
  const f2 = { ...world.floors[0], id: "f2", name: "Dos", slug: "dos", rootPath: "C:\\dev\\dos", level: 2 };
  const on = (id: string, deskIndex: number) => ({ ...world.agents[0], id, name: id, floorId: "f2", deskIndex });
  return { floors: [...world.floors, f2], agents: [...world.agents, on("b0", 0), on("b1", 1), on("b3", 3)] };
}

function started(world: SimulatorWorld = twoFloorWorld()): Harness {
  const h = harness({ world });
  h.sim.start();
  h.clear();
  return h;
}

const newAgent = (floorId: string): NewAgent => ({
  floorId,
  name: "Nueva",
  role: "qa",
  systemPrompt: "",
  model: { provider: "anthropic", model: "haiku" },
  allowedPaths: ["C:\\dev\\dos"],
  permissions: { readFiles: "auto", writeFiles: "ask", runCommands: "ask", network: "ask", outsideAllowedPaths: "deny" },
  look: { bodyColor: "#2F4B7C", headShape: "box", skinTone: "#E8B98F", accessory: "cap", accent: "#EF9F27" },
});

function createTask(h: Harness, fields: Partial<Task> & { floorId: string; title: string }): Task {
  h.sim.createTask({ description: "", ...fields, agentId: fields.agentId ?? undefined, size: fields.size ?? undefined });
  const task = h.of("task.created").at(-1)!.task;
  if (fields.status) h.sim.updateTask(task.id, { status: fields.status });
  return task;
}

describe("floors", () => {
  it("puts a new floor above the highest one, archived floors included, with a trimmed name and a slug", () => {
    const world = twoFloorWorld();
    world.floors.push({ ...world.floors[0], id: "old", level: 4, status: "archived" });
    const h = started(world);
    h.sim.createFloor({ name: "  Área de Diseño ", color: "#378ADD", rootPath: " C:\\dev\\diseno ", importProject: true });

    expect(h.events.map((e) => e.type)).toEqual(["floor.created", "economy.entry"]);
    const { floor } = h.of("floor.created")[0];
    expect(floor).toMatchObject({
      name: "Área de Diseño",
      slug: "area-de-diseno",
      rootPath: "C:\\dev\\diseno",
      level: 5,
      status: "active",
      createdAt: testStart.toISOString(),
    });
    expect(h.of("economy.entry")[0].entry).toMatchObject({
      account: floor.id,
      kind: "capital",
      amount: 1000,
      note: "Capital inicial de Área de Diseño",
    });
    expect(storedWorld(h.storage).floors.map((f) => f.id)).toContain(floor.id);
  });

  it("moves the folder of the agents that followed the floor's folder when it changes", () => {
    const world = twoFloorWorld();
    world.agents[1] = { ...world.agents[1], allowedPaths: ["C:\\otra"] };
    const h = started(world);
    h.sim.updateFloor("f1", { rootPath: "C:\\dev\\nuevo", createFolder: true });

    expect(h.events.map((e) => e.type)).toEqual(["floor.updated", "agent.updated"]);
    expect(h.of("floor.updated")[0].floor).toMatchObject({ name: "Uno", slug: "uno", rootPath: "C:\\dev\\nuevo" });
    expect(h.of("agent.updated")[0].agent).toMatchObject({ id: "a1", allowedPaths: ["C:\\dev\\nuevo"] });
    expect(storedWorld(h.storage).agents[0].allowedPaths).toEqual(["C:\\dev\\nuevo"]);
  });

  it("sets and removes a floor's logo", () => {
    const h = started();
    h.sim.setFloorLogo("f1", "data:image/png;base64,AAAA");
    h.sim.setFloorLogo("f1", null);
    const floors = h.of("floor.updated").map((e) => e.floor);
    expect(floors[0].logo).toBe("data:image/png;base64,AAAA");
    expect("logo" in floors[1]).toBe(false);
  });

  it("archives a floor: retires its agents with their open tasks, cancels open tasks, then archives", () => {
    const h = started();
    const t1 = createTask(h, { floorId: "f1", title: "uno", agentId: "a1", status: "doing" });
    const t2 = createTask(h, { floorId: "f1", title: "dos" });
    createTask(h, { floorId: "f1", title: "tres", status: "done" });
    const t4 = createTask(h, { floorId: "f1", title: "cuatro", agentId: "a2", status: "waiting" });
    createTask(h, { floorId: "f2", title: "otro piso" });
    h.clear();

    h.sim.archiveFloor("f1");
    const summary = h.events.map((e) => {
      if (e.type === "agent.retired") return `retired ${e.agentId}`;
      if (e.type === "task.updated") return `${e.task.title} ${e.task.status} ${e.task.agentId ?? "-"}`;
      if (e.type === "floor.archived") return `archived ${e.floorId}`;
      return e.type;
    });
    expect(summary).toEqual([
      "retired a1",
      "uno todo -",
      "retired a2",
      "cuatro todo -",
      "uno cancelled -",
      "dos cancelled -",
      "cuatro cancelled -",
      "archived f1",
    ]);
    expect([t1.id, t2.id, t4.id].every((id) => h.of("task.updated").some((e) => e.task.id === id))).toBe(true);
    expect(storedWorld(h.storage).floors[0].status).toBe("archived");
    expect(storedWorld(h.storage).agents.slice(0, 2).map((a) => a.status)).toEqual(["retired", "retired"]);
  });
});

describe("agents and desks", () => {
  it("gives a new agent the lowest free desk and starts its life 6 to 12 s later", () => {
    const h = started();
    h.sim.createAgent(newAgent("f2"));
    const { agent } = h.of("agent.created")[0];
    expect(agent).toMatchObject({ deskIndex: 2, state: "idle", status: "active", costUsd: 0, tokensIn: 0, tokensOut: 0 });

    const firstOwnEvent = () => h.events.find((e) => "agentId" in e && e.agentId === agent.id);
    vi.advanceTimersByTime(5999);
    expect(firstOwnEvent()).toBeUndefined();
    vi.advanceTimersByTime(6001);
    expect(firstOwnEvent()).toBeDefined();
    h.sim.stop();
  });

  it("takes no agent on a full, unknown or archived floor", () => {
    const world = twoFloorWorld();
    world.floors.push({ ...world.floors[0], id: "gone", level: 3, status: "archived" });
    const h = started(world);
    h.sim.createAgent(newAgent("f2"));
    h.sim.createAgent(newAgent("f2"));
    h.sim.createAgent(newAgent("f2"));
    expect(h.of("agent.created").map((e) => e.agent.deskIndex)).toEqual([2, 4, 5]);
    h.clear();
    h.sim.createAgent(newAgent("f2"));
    h.sim.createAgent(newAgent("nowhere"));
    h.sim.createAgent(newAgent("gone"));
    h.sim.moveAgent("a1", "f2");
    h.sim.moveAgent("a1", "gone");
    h.sim.moveAgent("a1", "nowhere");
    expect(h.events).toEqual([]);
    h.sim.stop();
  });

  it("moves an agent to the first free desk of another floor", () => {
    const h = started();
    h.sim.moveAgent("b3", "f1");
    expect(h.of("agent.moved")).toEqual([
      { type: "agent.moved", ts: testStart.toISOString(), agentId: "b3", floorId: "f1", deskIndex: 2 },
    ]);
    expect(storedWorld(h.storage).agents.find((a) => a.id === "b3")).toMatchObject({ floorId: "f1", deskIndex: 2 });
    h.sim.stop();
  });

  it("does not move an agent to the floor it is on, nor a retired agent anywhere", () => {
    const h = started();
    h.sim.retireAgent("b3");
    h.clear();
    h.sim.moveAgent("a1", "f1");
    h.sim.moveAgent("b3", "f1");
    expect(h.events).toEqual([]);
    expect(storedWorld(h.storage).agents.find((a) => a.id === "b3")).toMatchObject({ floorId: "f2", deskIndex: 3 });
    h.sim.stop();
  });

  it("changes only an agent's profile or urgency, never its identity or place", () => {
    const h = started();
    h.sim.updateAgent("a1", { urgent: true, id: "x", floorId: "f2", status: "retired" } as never);
    expect(h.of("agent.updated")[0].agent).toMatchObject({ id: "a1", floorId: "f1", status: "active", urgent: true });
    h.sim.stop();
  });

  it("releases an agent to the roster and hires it back onto a free desk", () => {
    const h = started();
    h.sim.releaseAgent("a1");
    expect(h.events.map((e) => e.type)).toEqual(["roster.updated", "agent.retired"]);
    const { entry } = h.of("roster.updated")[0];
    expect(entry).toMatchObject({ floorId: "f1", name: "Ana", role: "developer", description: "", agentId: "a1" });

    h.sim.createAgent(newAgent("f1")); // takes desk 0, which Ana left
    h.clear();
    h.sim.hireAgent(entry.id);
    expect(h.of("agent.updated")[0].agent).toMatchObject({ id: "a1", status: "active", floorId: "f1", deskIndex: 2 });
    vi.advanceTimersByTime(6000);
    expect(h.of("agent.state").some((e) => e.agentId === "a1")).toBe(true);

    h.clear();
    h.sim.hireAgent(entry.id); // already active
    h.sim.releaseAgent("a1");
    expect(h.of("roster.updated")[0].entry.id).toBe(entry.id);
    h.sim.stop();
  });

  it("cannot hire a released agent back after a reload: its roster entry is gone", () => {
    const h = started();
    h.sim.releaseAgent("a1");
    const entryId = h.of("roster.updated")[0].entry.id;
    h.sim.stop();

    const reloaded = harness({ storage: h.storage, pageState: createPageState() });
    reloaded.sim.start();
    expect(reloaded.of("agent.created").find((e) => e.agent.id === "a1")?.agent.status).toBe("retired");
    reloaded.clear();
    reloaded.sim.hireAgent(entryId);
    expect(reloaded.events).toEqual([]);
    reloaded.sim.stop();
  });
});

describe("tasks and the economy", () => {
  it("invoices a task once when done, voids it when reopened, and invoices again", () => {
    const h = started();
    const task = createTask(h, { floorId: "f1", title: "Landing", agentId: "a1" });
    expect(task.size).toBe("M");
    h.clear();
    const entries = () => h.of("economy.entry").map((e) => [e.entry.kind, e.entry.amount, e.entry.note, e.entry.taskId]);

    h.sim.updateTask(task.id, { status: "doing" });
    h.sim.updateTask(task.id, { status: "done" });
    h.sim.updateTask(task.id, { size: "L" });
    h.sim.updateTask(task.id, { status: "todo" });
    h.sim.updateTask(task.id, { status: "waiting" });
    h.sim.updateTask(task.id, { status: "done" });
    expect(entries()).toEqual([
      ["invoice", 330, "Tarea «Landing» (mediana) +10 %", task.id],
      ["invoice-void", -330, "Anulada: Tarea «Landing» (mediana) +10 %", task.id],
      ["invoice", 880, "Tarea «Landing» (grande) +10 %", task.id],
    ]);
    expect(h.of("economy.entry").every((e) => e.entry.account === "f1" && e.entry.agentId === "a1")).toBe(true);
  });

  it("never invoices a task twice, even when it was reopened while the economy was off", () => {
    const h = started();
    const task = createTask(h, { floorId: "f1", title: "Doble", status: "done" });
    const settings = h.page.economySettings;
    h.sim.setEconomySettings({ ...settings, enabled: false });
    h.sim.updateTask(task.id, { status: "todo" });
    h.sim.setEconomySettings({ ...settings, enabled: true });
    h.sim.updateTask(task.id, { status: "done" });
    expect(h.of("economy.entry").map((e) => e.entry.kind)).toEqual(["invoice"]);
  });

  it("unassigns a task with a null assignee and invoices it without the bonus", () => {
    const h = started();
    const task = createTask(h, { floorId: "f1", title: "Sola", agentId: "a1", size: "S" });
    h.sim.updateTask(task.id, { agentId: null });
    expect("agentId" in h.of("task.updated")[0].task).toBe(false);
    h.sim.updateTask(task.id, { status: "done" });
    expect(h.of("economy.entry")[0].entry).toMatchObject({ amount: 100, note: "Tarea «Sola» (pequeña)" });
    expect(h.of("economy.entry")[0].entry.agentId).toBeUndefined();
  });

  it("books nothing while the economy is off, and opening capital when it is switched on", () => {
    const page = createPageState();
    page.economySettings = { ...page.economySettings, enabled: false };
    const h = harness({ world: twoFloorWorld(), pageState: page });
    h.sim.start();
    expect(h.of("economy.entry")).toEqual([]);
    const task = createTask(h, { floorId: "f1", title: "Gratis", status: "done" });
    h.sim.createFloor({ name: "Tres", color: "#1D9E75", rootPath: "C:\\tres", importProject: false });
    const f3 = h.of("floor.created").at(-1)!.floor.id;
    expect(h.of("economy.entry")).toEqual([]);
    h.clear();

    h.sim.setEconomySettings({ ...page.economySettings, enabled: true });
    expect(h.events.map((e) => (e.type === "economy.entry" ? e.entry.account : e.type))).toEqual([
      "economy.settings",
      "building",
      "f1",
      "f2",
      f3,
    ]);
    h.clear();
    h.sim.updateTask(task.id, { status: "todo" });
    expect(h.of("economy.entry")).toEqual([]);
    h.sim.stop();
  });

  it("starts a task with the assignee's chat line, or the resume line for an interrupted one", () => {
    const h = started();
    const plain = createTask(h, { floorId: "f1", title: "Logo", agentId: "a1" });
    const described = createTask(h, { floorId: "f1", title: "Copy", agentId: "a1", description: "Revisar tildes" });
    const interrupted = createTask(h, { floorId: "f1", title: "Pago", agentId: "a2", status: "interrupted" });
    const unassigned = createTask(h, { floorId: "f1", title: "Nadie" });
    h.clear();

    for (const task of [plain, described, interrupted, unassigned]) h.sim.startTask(task.id);
    expect(h.of("task.updated").map((e) => [e.task.title, e.task.status])).toEqual([
      ["Logo", "doing"],
      ["Copy", "doing"],
      ["Pago", "doing"],
    ]);
    expect(h.of("agent.message").map((e) => [e.agentId, e.role, e.text])).toEqual([
      ["a1", "user", "Tarea: Logo"],
      ["a1", "user", "Tarea: Copy\n\nRevisar tildes"],
      ["a2", "user", 'Continúa con la tarea "Pago" donde la dejaste.'],
    ]);
    expect(h.of("economy.entry")).toEqual([]);
    h.sim.stop();
  });

  it("saves roles and merges economy settings page-wide", () => {
    const h = started();
    const role = { ...h.page.roles.get("qa")!, label: "Calidad" };
    h.sim.saveRole(role);
    h.sim.setEconomySettings({ ...h.page.economySettings, currency: "€" });
    expect(h.of("role.updated")[0].role.label).toBe("Calidad");
    expect(h.page.roles.get("qa")?.label).toBe("Calidad");
    expect(h.of("economy.settings")[0].settings.currency).toBe("€");
    h.clear();
    h.sim.setEconomySettings({ ...h.page.economySettings, taskValue: "mucho" } as never);
    h.sim.saveRole({ key: "x" } as never);
    expect(h.events).toEqual([]);
    h.sim.stop();
  });
});

describe("failure rule: what the simulator does not hold", () => {
  it("lets commands naming unknown floors, agents, tasks, entries or approvals do nothing", () => {
    const h = started();
    const calls: Array<() => void> = [
      () => h.sim.updateFloor("nope", { name: "x", createFolder: true }),
      () => h.sim.archiveFloor("nope"),
      () => h.sim.setFloorLogo("nope", null),
      () => h.sim.updateAgent("nope", { urgent: true }),
      () => h.sim.moveAgent("nope", "f1"),
      () => h.sim.retireAgent("nope"),
      () => h.sim.releaseAgent("nope"),
      () => h.sim.hireAgent("nope"),
      () => h.sim.pauseAgent("nope"),
      () => h.sim.resumeAgent("nope"),
      () => h.sim.interruptAgent("nope"),
      () => h.sim.sendMessage("nope", "hola"),
      () => h.sim.resolveApproval("nope", true),
      () => h.sim.createTask({ floorId: "nope", title: "x", description: "" }),
      () => h.sim.createTask({ floorId: "f1", title: "x", description: "", agentId: "nope" }),
      () => h.sim.updateTask("nope", { status: "done" }),
      () => h.sim.startTask("nope"),
      () => h.sim.setNotebook("nope", "x"),
    ];
    for (const call of calls) expect(call).not.toThrow();
    expect(h.events).toEqual([]);
    h.sim.stop();
  });

  it("accepts the commands that need the real backend, refusing with the reason those the user asks for by name", () => {
    const notices: string[] = [];
    const h = harness({ world: twoAgentWorld(), onNotice: (text) => notices.push(text) });
    h.sim.start();
    h.clear();
    notices.splice(0);
    const accepted = [
      h.sim.importProject({ rootPath: "C:\\x", floorName: "X", color: "#1D9E75", agents: [], instructions: true, docs: true }),
      h.sim.saveSetup({ done: true, baseDir: "C:\\dev", ownerName: "Yo", companyName: "Empresa" }),
      h.sim.installHooks(),
      h.sim.claudeLogin(),
      h.sim.claudeLoginCode("1234"),
      h.sim.setAuth("api", "clave"),
    ];
    expect(accepted).toEqual(accepted.map(() => ({ kind: "accepted" })));
    const refused = [
      h.sim.restoreFloor("f1"),
      h.sim.restoreAgent("a1"),
      h.sim.undoCheckpoint("a1"),
      h.sim.backupNow("a-mano"),
      h.sim.exportBuilding(),
      h.sim.restoreBackup("C:\\copia.zip"),
    ];
    expect(refused).toEqual(refused.map(() => ({ kind: "refused", error: needsRealBackend })));
    expect(notices).toEqual([]);
    expect(h.events).toEqual([]);
    h.sim.stop();
  });

  it("says once, for good, that its tasks, chat and money are not kept; never for the test world", () => {
    const notices: string[] = [];
    const storage = memoryStorage(twoAgentWorld());
    for (let start = 0; start < 2; start++) {
      const h = harness({ storage, onNotice: (text) => notices.push(text) });
      h.sim.start();
      h.sim.stop();
    }
    expect(notices).toEqual([workNotKeptNotice]);
    const perf: string[] = [];
    const h = harness({ perf: true, onNotice: (text) => perf.push(text) });
    h.sim.start();
    h.sim.stop();
    expect(perf).toEqual([]);
  });

  it("ignores commands once stopped, and says they were not delivered", () => {
    const h = started();
    h.sim.stop();
    h.clear();
    const outcomes = [
      h.sim.createFloor({ name: "Tarde", color: "#1D9E75", rootPath: "C:\\tarde", importProject: false }),
      h.sim.sendMessage("a1", "hola"),
    ];
    expect(outcomes).toEqual([{ kind: "notDelivered" }, { kind: "notDelivered" }]);
    expect(h.events).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("history and queries", () => {
  it("keeps the newest 3000 records with running ids that are never reused", async () => {
    const h = started();
    const task = createTask(h, { floorId: "f1", title: "vaivén" });
    const openingRecords = (await h.sim.queries.history({ limit: 5000 })).length;
    for (let n = openingRecords; n < 3001; n++) {
      h.sim.updateTask(task.id, { status: n % 2 === 0 ? "waiting" : "todo" });
    }
    let records = await h.sim.queries.history({ limit: 5000 });
    expect(records).toHaveLength(3000);
    expect(records[0].id).toBe(3001);
    expect(records.at(-1)!.id).toBe(2);
    h.sim.setNotebook("a1", "sin evento");
    h.sim.updateTask(task.id, { status: "doing" });
    records = await h.sim.queries.history({ limit: 1 });
    expect(records.map((r) => r.id)).toEqual([3002]);
    h.sim.stop();
  });

  it("filters by floor, agent and local day, and returns the newest `limit` first", async () => {
    const h = started();
    const task = createTask(h, { floorId: "f2", title: "ida" });
    for (let n = 0; n < 800; n++) h.sim.updateTask(task.id, { status: n % 2 === 0 ? "waiting" : "todo" });
    const onF2 = await h.sim.queries.history({ floorId: "f2", limit: 500 });
    expect(onF2).toHaveLength(500);
    expect(onF2.every((r) => r.type === "task.updated" && r.floorId === "f2" && r.agentId === null)).toBe(true);
    expect(Number(onF2[0].id)).toBeGreaterThan(Number(onF2[499].id));
    expect(onF2[0].payload).toBe(h.events.at(-1));

    vi.setSystemTime(new Date(testStart.getTime() + 24 * 3600_000));
    h.sim.pauseAgent("a1");
    h.sim.moveAgent("b0", "f1");
    const tomorrow = dayKey(new Date());
    expect((await h.sim.queries.history({ day: tomorrow, limit: 100 })).map((r) => [r.type, r.agentId, r.floorId])).toEqual([
      ["agent.moved", "b0", "f1"],
      ["agent.paused", "a1", "f1"],
    ]);
    expect(await h.sim.queries.history({ agentId: "a1", floorId: "f2", limit: 100 })).toEqual([]);
    const opening = await h.sim.queries.history({ day: dayKey(testStart), limit: 5000 });
    const created = opening.filter((r) => r.type === "agent.created" || r.type === "economy.entry");
    expect(created.every((r) => r.agentId === null && r.floorId === null)).toBe(true);
    h.sim.stop();
  });

  it("answers every query at once with its own data or the empty answer", async () => {
    const h = started();
    h.sim.setNotebook("a1", "  notas del piso \n");
    const q = h.sim.queries;
    expect(await q.notebook("a1")).toBe("notas del piso");
    expect(await q.notebook("a2")).toBe("");
    const month = dayKey(testStart).slice(0, 7);
    expect((await q.ledger({ month })).map((e) => e.account)).toEqual(["building", "f1", "f2"]);
    expect(await q.ledger({ month: "1999-01" })).toEqual([]);
    expect(await q.costs(dayKey(testStart))).toEqual({});
    expect(await q.searchMessages("hola")).toEqual([]);
    expect(await q.environment()).toEqual([]);
    expect(await q.scanProjects("C:\\dev")).toEqual([]);
    expect(await q.checkpointDiff("a1")).toBeNull();
    expect(await q.backups()).toEqual({ list: [], dir: "", pendingRestore: false });
    expect(await q.importPreview("C:\\dev\\uno")).toEqual({ error: "El importador necesita el backend (server/)." });
    h.sim.stop();
  });
});
