import { desksPerFloor, type Agent, type EconomySettings, type Floor, type Role, type RosterEntry, type Task } from "../records";
import type {
  AgentChanges,
  CommandOperations,
  CommandOutcome,
  FloorChanges,
  NewAgent,
  NewFloor,
  NewTask,
  TaskChange,
} from "../link/contract";
import { isBackendEvent } from "../eventCheck";
import { needsRealBackend, type SimulatorCore } from "./core";
import type { AgentLives } from "./life";
import { bookEntry, bookInvoiceChange, bookOpeningCapital } from "./bookkeeping";
import { between } from "./random";
import { firstFreeDesk, floorSlug } from "./worlds";

const isText = (value: unknown): value is string => typeof value === "string";

const profileFields = ["name", "role", "systemPrompt", "model", "allowedPaths", "permissions", "look"] as const;

/** Only the fields an agent's editor or its urgent switch may change; never its id, floor, desk or status. */
function agentPatch(changes: AgentChanges): Partial<Agent> {
  if (typeof changes !== "object" || changes === null) return {};
  const patch: Partial<Agent> = {};
  const source = changes as Partial<Agent>;
  for (const field of profileFields) {
    if (source[field] !== undefined) Object.assign(patch, { [field]: source[field] });
  }
  if (typeof source.urgent === "boolean") patch.urgent = source.urgent;
  return patch;
}

function taskPatch(change: TaskChange): Partial<Task> {
  if (typeof change !== "object" || change === null) return {};
  const patch: Partial<Task> = {};
  if ("status" in change) patch.status = change.status;
  if ("agentId" in change) patch.agentId = change.agentId;
  if ("size" in change) patch.size = change.size;
  return patch;
}

/** What the simulator's commands give back: a refusal, or nothing when they took the command. */
export type SimulatorCommands = CommandOperations<CommandOutcome | void>;

/**
 * The simulator's answer to every command, inside the page; those that act on
 * an agent's scripted life are handed to its life. Each runs at once and
 * emits its events in order. A command that names something the simulator
 * does not hold, or a full or archived floor, does nothing and shows no
 * change; one that needs the real backend is refused with the reason.
 */
export function worldCommands(core: SimulatorCore, lives: AgentLives): SimulatorCommands {
  const seconds = (low: number, high: number) => between(core.random, low, high) * 1000;

  function createFloor(request: NewFloor): void {
    if (!isText(request?.name) || !isText(request.rootPath) || !isText(request.color)) return;
    const level = core.world.floors.reduce((highest, floor) => Math.max(highest, floor.level), 0) + 1;
    const name = request.name.trim();
    const floor: Floor = {
      id: core.newId(),
      name,
      slug: floorSlug(name),
      color: request.color,
      rootPath: request.rootPath.trim(),
      level,
      status: "active",
      createdAt: core.nowIso(),
    };
    core.putFloor(floor);
    core.saveWorld();
    core.emit("floor.created", { floor });
    bookEntry(core, {
      account: floor.id,
      kind: "capital",
      amount: core.page.economySettings.floorCapital,
      note: `Capital inicial de ${name}`,
    });
  }

  function updateFloor(floorId: string, changes: FloorChanges): void {
    const old = core.floor(floorId);
    if (!old || typeof changes !== "object" || changes === null) return;
    const floor: Floor = { ...old };
    if (isText(changes.name)) floor.name = changes.name;
    if (isText(changes.color)) floor.color = changes.color;
    if (isText(changes.rootPath)) floor.rootPath = changes.rootPath;
    core.putFloor(floor);
    core.emit("floor.updated", { floor });
    if (floor.rootPath !== old.rootPath) {
      for (const agent of [...core.world.agents]) {
        if (agent.floorId !== floorId || !agent.allowedPaths.includes(old.rootPath)) continue;
        const moved: Agent = {
          ...agent,
          allowedPaths: agent.allowedPaths.map((path) => (path === old.rootPath ? floor.rootPath : path)),
        };
        core.putAgent(moved);
        core.emit("agent.updated", { agent: moved });
      }
    }
    core.saveWorld();
  }

  function archiveFloor(floorId: string): void {
    const floor = core.floor(floorId);
    if (!floor) return;
    for (const agent of [...core.world.agents]) {
      if (agent.floorId === floorId && agent.status !== "retired") retireAgent(agent.id);
    }
    for (const task of [...core.tasks.values()]) {
      if (task.floorId === floorId && task.status !== "done" && task.status !== "cancelled") {
        updateTask(task.id, { status: "cancelled" });
      }
    }
    core.putFloor({ ...floor, status: "archived" });
    core.saveWorld();
    core.emit("floor.archived", { floorId });
  }

  function setFloorLogo(floorId: string, logo: string | null): void {
    const old = core.floor(floorId);
    if (!old) return;
    const { logo: _previous, ...rest } = old;
    const floor: Floor = isText(logo) ? { ...rest, logo } : rest;
    core.putFloor(floor);
    core.saveWorld();
    core.emit("floor.updated", { floor });
  }

  function createAgent(request: NewAgent): void {
    if (!isText(request?.floorId) || !core.activeFloor(request.floorId)) return;
    const desk = firstFreeDesk(core.world, request.floorId, desksPerFloor);
    if (desk < 0) return;
    const agent: Agent = {
      floorId: request.floorId,
      name: request.name,
      role: request.role,
      systemPrompt: request.systemPrompt,
      model: request.model,
      allowedPaths: request.allowedPaths,
      permissions: request.permissions,
      look: request.look,
      id: core.newId(),
      state: "idle",
      deskIndex: desk,
      costUsd: 0,
      tokensIn: 0,
      tokensOut: 0,
      status: "active",
      createdAt: core.nowIso(),
    };
    // A malformed request would put a record in the store that views cannot draw.
    if (!isBackendEvent({ type: "agent.created", ts: "", agent })) return;
    core.putAgent(agent);
    core.saveWorld();
    core.emit("agent.created", { agent });
    lives.begin(agent.id, seconds(6, 12));
  }

  function updateAgent(agentId: string, changes: AgentChanges): void {
    const old = core.agent(agentId);
    if (!old) return;
    const agent: Agent = { ...old, ...agentPatch(changes) };
    if (!isBackendEvent({ type: "agent.updated", ts: "", agent })) return;
    core.putAgent(agent);
    core.saveWorld();
    core.emit("agent.updated", { agent });
  }

  function moveAgent(agentId: string, floorId: string): void {
    const old = core.agent(agentId);
    // A retired agent has no desk to move, and its own floor is where it already is.
    if (!old || old.status === "retired" || old.floorId === floorId || !core.activeFloor(floorId)) return;
    const deskIndex = firstFreeDesk(core.world, floorId, desksPerFloor);
    if (deskIndex < 0) return;
    core.putAgent({ ...old, floorId, deskIndex });
    core.saveWorld();
    core.emit("agent.moved", { agentId, floorId, deskIndex });
  }

  function retireAgent(agentId: string): void {
    const old = core.agent(agentId);
    if (!old) return;
    lives.halt(agentId);
    core.putAgent({ ...old, status: "retired" });
    core.saveWorld();
    core.emit("agent.retired", { agentId });
    for (const task of [...core.tasks.values()]) {
      if (task.agentId === agentId && (task.status === "doing" || task.status === "waiting")) {
        changeTask(task.id, { status: "todo", agentId: null });
      }
    }
  }

  function releaseAgent(agentId: string): void {
    const agent = core.agent(agentId);
    if (!agent) return;
    const held = [...core.page.roster.values()].find((entry) => entry.agentId === agentId);
    const entry: RosterEntry = held ?? {
      id: core.newId(),
      floorId: agent.floorId,
      name: agent.name,
      role: agent.role,
      description: "",
      systemPrompt: agent.systemPrompt,
      model: agent.model,
      permissions: agent.permissions,
      look: agent.look,
      agentId,
      createdAt: core.nowIso(),
    };
    core.page.roster.set(entry.id, entry);
    core.emit("roster.updated", { entry });
    retireAgent(agentId);
  }

  function hireAgent(rosterEntryId: string): void {
    const entry = core.page.roster.get(rosterEntryId);
    const old = entry?.agentId ? core.agent(entry.agentId) : undefined;
    if (!entry || !old || old.status !== "retired" || !core.activeFloor(entry.floorId)) return;
    const deskIndex = firstFreeDesk(core.world, entry.floorId, desksPerFloor);
    if (deskIndex < 0) return;
    const agent: Agent = { ...old, status: "active", state: "idle", floorId: entry.floorId, deskIndex };
    core.putAgent(agent);
    core.saveWorld();
    core.emit("agent.updated", { agent });
    lives.begin(agent.id, seconds(2, 6));
  }

  function createTask(request: NewTask): void {
    if (!isText(request?.floorId) || !isText(request.title) || !core.floor(request.floorId)) return;
    if (request.agentId && !core.agent(request.agentId)) return;
    const now = core.nowIso();
    const task: Task = {
      floorId: request.floorId,
      title: request.title,
      description: isText(request.description) ? request.description : "",
      size: request.size ?? core.page.economySettings.defaultSize,
      id: core.newId(),
      status: "todo",
      createdAt: now,
      updatedAt: now,
    };
    if (request.agentId) task.agentId = request.agentId;
    if (!isBackendEvent({ type: "task.created", ts: "", task })) return;
    core.tasks.set(task.id, task);
    core.emit("task.created", { task });
  }

  function updateTask(taskId: string, change: TaskChange): void {
    changeTask(taskId, taskPatch(change));
  }

  function changeTask(taskId: string, patch: Partial<Task>): void {
    const old = core.tasks.get(taskId);
    if (!old) return;
    if (patch.agentId && !core.agent(patch.agentId)) return;
    const task: Task = { ...old, ...patch, updatedAt: core.nowIso() };
    if (task.agentId == null) delete task.agentId;
    if (!isBackendEvent({ type: "task.updated", ts: "", task })) return;
    core.tasks.set(task.id, task);
    core.emit("task.updated", { task });
    bookInvoiceChange(core, old, task);
  }

  function startTask(taskId: string): void {
    const old = core.tasks.get(taskId);
    if (!old?.agentId || core.agent(old.agentId)?.status === "retired") return;
    const task: Task = { ...old, status: "doing", updatedAt: core.nowIso() };
    core.tasks.set(task.id, task);
    core.emit("task.updated", { task });
    const text =
      old.status === "interrupted"
        ? `Continúa con la tarea "${old.title}" donde la dejaste.`
        : `Tarea: ${old.title}${old.description ? `\n\n${old.description}` : ""}`;
    sendMessage(old.agentId, text);
  }

  function sendMessage(agentId: string, text: string): void {
    if (!core.agent(agentId) || !isText(text) || text.trim() === "") return;
    lives.sendMessage(agentId, text);
  }

  function setNotebook(agentId: string, text: string): void {
    if (!core.agent(agentId) || !isText(text)) return;
    core.notebooks.set(agentId, text.trim());
  }

  function setEconomySettings(settings: EconomySettings): void {
    const wasEnabled = core.page.economySettings.enabled;
    const merged: EconomySettings = { ...core.page.economySettings, ...settings };
    if (!isBackendEvent({ type: "economy.settings", ts: "", settings: merged })) return;
    core.page.economySettings = merged;
    core.emit("economy.settings", { settings: merged });
    if (!wasEnabled && merged.enabled) bookOpeningCapital(core);
  }

  function saveRole(role: Role): void {
    if (!isBackendEvent({ type: "role.updated", ts: "", role })) return;
    core.page.roles.set(role.key, role);
    core.emit("role.updated", { role });
  }

  // What needs the real backend (folders on disk, Claude) is accepted and
  // ignored here; what the user asked for by name is refused, saying why.
  const ignored = () => {};
  const unavailable = (): CommandOutcome => ({ kind: "refused", error: needsRealBackend });

  return {
    createFloor,
    updateFloor,
    archiveFloor,
    restoreFloor: unavailable,
    setFloorLogo,
    createAgent,
    updateAgent,
    moveAgent,
    retireAgent,
    restoreAgent: unavailable,
    releaseAgent,
    hireAgent,
    pauseAgent: (agentId) => lives.pause(agentId),
    resumeAgent: (agentId) => lives.resume(agentId),
    interruptAgent: (agentId) => lives.interrupt(agentId),
    sendMessage,
    resolveApproval: (approvalId, approved) => lives.resolveApproval(approvalId, approved === true),
    undoCheckpoint: unavailable,
    createTask,
    updateTask,
    startTask,
    setNotebook,
    setEconomySettings,
    saveRole,
    importProject: ignored,
    saveSetup: ignored,
    installHooks: ignored,
    claudeLogin: ignored,
    claudeLoginCode: ignored,
    setAuth: ignored,
    backupNow: unavailable,
    exportBuilding: unavailable,
    restoreBackup: unavailable,
  };
}
