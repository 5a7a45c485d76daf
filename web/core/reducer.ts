import type { BackendEvent, Snapshot } from "./events";
import { floorPosition } from "./floors";
import { monthKey } from "./format";
import { randomId } from "./ids";
import type { Agent, Economy, EconomyEntry, Task, ToolActivity } from "./records";
import { appended } from "./appendList";
import { emptyMap, filterEntries, heldValue, mapOfEntries, valuesOf, withEntry, withoutEntry, type KeyedMap } from "./keyedMap";
import type { StoreData } from "./state";

type RecordMap<T> = KeyedMap<T>;

/** The most tool activities kept per visitor, newest first. */
export const visitorLogLimit = 20;

/** A map from id to record; a later record with the same id replaces an earlier one. */
export function mapById<T extends { id: string }>(records: readonly T[]): RecordMap<T> {
  return mapOfEntries(records.map((record) => [record.id, record] as const));
}

function hasSameFields<T extends object>(record: T, fields: Partial<T>): boolean {
  return (Object.keys(fields) as (keyof T)[]).every((key) => record[key] === fields[key]);
}

/**
 * The map with some fields of one record replaced; the same map when the id
 * is not held or the fields already have those values.
 */
export function patchById<T extends object>(map: RecordMap<T>, id: string, fields: Partial<T>): RecordMap<T> {
  const held = heldValue(map, id);
  if (held === undefined || hasSameFields(held, fields)) return map;
  return withEntry(map, id, { ...held, ...fields });
}

function withoutField<T extends object, K extends keyof T & string>(record: T, key: K): T {
  if (!(key in record)) return record;
  // Leaving the field out of a copy, rather than deleting it from one, keeps
  // the record a fast object for the copies that later events make of it.
  const { [key]: _left, ...rest } = record;
  return rest as T;
}

/** Keeps each agent's `currentTaskId` in step with one task. */
export function syncCurrentTask(agents: RecordMap<Agent>, task: Task): RecordMap<Agent> {
  const doer = task.status === "doing" && task.agentId ? task.agentId : null;
  const changed: Agent[] = [];
  for (const agent of valuesOf(agents)) {
    const doesIt = agent.id === doer;
    if (agent.currentTaskId === task.id && !doesIt) changed.push(withoutField(agent, "currentTaskId"));
    else if (doesIt && agent.currentTaskId !== task.id) changed.push({ ...agent, currentTaskId: task.id });
  }
  let next = agents;
  for (const agent of changed) next = withEntry(next, agent.id, agent);
  return next;
}

function reduceSnapshot(state: StoreData, snapshot: Snapshot): Partial<StoreData> {
  const tasks = snapshot.tasks ?? [];
  let agents: RecordMap<Agent> = mapById(snapshot.agents);
  for (const task of tasks) agents = syncCurrentTask(agents, task);
  // A walk to a colleague's desk makes no sense for an agent the backend no
  // longer reports; other visits survive the reconnection.
  const visiting = filterEntries(state.visiting, (id) => Object.hasOwn(agents, id));
  const changes: Partial<StoreData> = {
    floors: mapById(snapshot.floors),
    agents,
    messages: snapshot.messages,
    approvals: mapById(snapshot.approvals),
    tasks: mapById(tasks),
    visitors: mapById(snapshot.visitors ?? []),
    auth: snapshot.auth ?? null,
    quota: snapshot.quota ?? null,
    economy: snapshot.economy ? { ...snapshot.economy, balances: mapOfEntries(Object.entries(snapshot.economy.balances)) } : null,
    setup: snapshot.setup ?? null,
    roles: mapOfEntries((snapshot.roles ?? []).map((role) => [role.key, role] as const)),
    roster: mapById(snapshot.roster ?? []),
    checkpoints: mapOfEntries(Object.entries(snapshot.checkpoints ?? {})),
    toolFlash: emptyMap(),
    streaming: emptyMap(),
    arriving: emptyMap(),
    visiting,
    snapshotCount: state.snapshotCount + 1,
  };
  if (snapshot.setup && !snapshot.setup.done) changes.dialog = { kind: "setup" };
  return changes;
}

function bookEntry(economy: Economy, entry: EconomyEntry, now: Date): Economy {
  const balance = (heldValue(economy.balances, entry.account) ?? 0) + entry.amount;
  // Each amount is bounded, a sum of them is not: a balance past the exact
  // range would show a wrong figure, so the store refuses the entry (with the
  // warning it gives for any event it cannot apply).
  if (Math.abs(balance) > Number.MAX_SAFE_INTEGER) {
    throw new RangeError(`the balance of "${entry.account}" would leave the range of exact amounts`);
  }
  const balances = withEntry(economy.balances, entry.account, balance);
  const presentMonth = monthKey(now);
  if (monthKey(entry.ts) !== presentMonth) return { ...economy, balances };
  // The list holds the present month only: a list left from an earlier month
  // is replaced rather than grown forever.
  const heldMonth = economy.month.length > 0 ? monthKey(economy.month[0].ts) : presentMonth;
  const month = heldMonth === presentMonth ? appended(economy.month, entry) : [entry];
  return { ...economy, balances, month };
}

/**
 * The fields of the store that one event changes. Pure: the given state is
 * never touched, and everything the event does not change keeps its identity.
 * `now` decides which month the economy's entry list belongs to.
 */
export function reduceEvent(state: StoreData, event: BackendEvent, now: Date = new Date()): Partial<StoreData> {
  switch (event.type) {
    case "snapshot":
      return reduceSnapshot(state, event.snapshot);

    case "floor.created":
    case "floor.updated":
      return { floors: withEntry(state.floors, event.floor.id, event.floor) };

    case "floor.archived": {
      const floors = patchById(state.floors, event.floorId, { status: "archived" });
      return floors === state.floors ? {} : { floors };
    }

    case "agent.created":
      return { agents: withEntry(state.agents, event.agent.id, event.agent) };

    case "agent.updated": {
      const held = heldValue(state.agents, event.agent.id);
      let agent: Agent = withoutField(withoutField(event.agent, "stateDetail"), "currentTaskId");
      if (held) {
        agent = { ...agent, state: held.state };
        if (held.stateDetail != null) agent.stateDetail = held.stateDetail;
        if (held.currentTaskId !== undefined) agent.currentTaskId = held.currentTaskId;
      }
      return { agents: withEntry(state.agents, agent.id, agent) };
    }

    case "agent.state": {
      const held = heldValue(state.agents, event.agentId);
      if (held === undefined) return {};
      const detail = event.detail ?? undefined;
      if (held.state === event.state && (held.stateDetail ?? undefined) === detail) return {};
      const agent: Agent = { ...withoutField(held, "stateDetail"), state: event.state };
      if (detail !== undefined) agent.stateDetail = detail;
      return { agents: withEntry(state.agents, agent.id, agent) };
    }

    case "agent.message": {
      const message = {
        id: event.id ?? randomId(),
        agentId: event.agentId,
        role: event.role,
        text: event.text,
        ts: event.ts,
      };
      const changes: Partial<StoreData> = { messages: appended(state.messages, message) };
      if (event.role === "agent") {
        const streaming = withoutEntry(state.streaming, event.agentId);
        if (streaming !== state.streaming) changes.streaming = streaming;
      }
      return changes;
    }

    case "agent.stream": {
      const streaming = event.text
        ? withEntry(state.streaming, event.agentId, event.text)
        : withoutEntry(state.streaming, event.agentId);
      return streaming === state.streaming ? {} : { streaming };
    }

    case "agent.tool": {
      const activity: ToolActivity = { tool: event.tool, summary: event.summary, ts: event.ts };
      const changes: Partial<StoreData> = { toolFlash: withEntry(state.toolFlash, event.agentId, activity) };
      const agents = patchById(state.agents, event.agentId, { stateDetail: event.summary });
      if (agents !== state.agents) changes.agents = agents;
      return changes;
    }

    case "agent.approval.requested": {
      const approval = {
        id: event.approvalId,
        agentId: event.agentId,
        kind: event.kind ?? "command",
        description: event.description,
        payload: event.payload ?? null,
        status: "pending" as const,
        ts: event.ts,
      };
      const changes: Partial<StoreData> = { approvals: withEntry(state.approvals, approval.id, approval) };
      const agents = patchById(state.agents, event.agentId, {
        state: "waiting-approval",
        stateDetail: event.description,
      });
      if (agents !== state.agents) changes.agents = agents;
      return changes;
    }

    case "agent.approval.resolved": {
      const approvals = patchById(state.approvals, event.approvalId, {
        status: event.approved ? "approved" : "denied",
      });
      return approvals === state.approvals ? {} : { approvals };
    }

    case "agent.handoff": {
      const from = heldValue(state.agents, event.fromId);
      const to = heldValue(state.agents, event.toId);
      if (from === undefined || to === undefined) return {};
      if (from.floorId !== to.floorId) return {};
      const visiting = withEntry(state.visiting, event.fromId, to.deskIndex);
      return visiting === state.visiting ? {} : { visiting };
    }

    case "agent.moved": {
      const fields: Partial<Agent> = { floorId: event.floorId };
      if (event.deskIndex != null) fields.deskIndex = event.deskIndex;
      const changes: Partial<StoreData> = {
        agents: patchById(state.agents, event.agentId, fields),
        arriving: withEntry(state.arriving, event.agentId, true),
        // A pending visit names a desk of the old floor: drop it.
        visiting: withoutEntry(state.visiting, event.agentId),
      };
      const level = floorPosition(state.floors, event.floorId);
      if (level !== undefined) changes.elevatorLevel = level;
      if (state.selectedAgentId === event.agentId) changes.selectedFloorId = event.floorId;
      return changes;
    }

    case "agent.paused": {
      const agents = patchById(state.agents, event.agentId, { status: "paused", state: "paused" });
      return agents === state.agents ? {} : { agents };
    }

    case "agent.resumed": {
      const agents = patchById(state.agents, event.agentId, { status: "active", state: "idle" });
      return agents === state.agents ? {} : { agents };
    }

    case "agent.retired": {
      const changes: Partial<StoreData> = {};
      const agents = patchById(state.agents, event.agentId, { status: "retired", state: "idle" });
      if (agents !== state.agents) changes.agents = agents;
      const visiting = withoutEntry(state.visiting, event.agentId);
      if (visiting !== state.visiting) changes.visiting = visiting;
      if (state.selectedAgentId === event.agentId) changes.selectedAgentId = null;
      return changes;
    }

    case "agent.cost": {
      const agents = patchById(state.agents, event.agentId, {
        tokensIn: event.tokensIn,
        tokensOut: event.tokensOut,
        costUsd: event.usd,
      });
      return agents === state.agents ? {} : { agents };
    }

    case "agent.checkpoint":
      return { checkpoints: withEntry(state.checkpoints, event.agentId, event.at) };

    case "task.created":
    case "task.updated":
      return {
        tasks: withEntry(state.tasks, event.task.id, event.task),
        agents: syncCurrentTask(state.agents, event.task),
      };

    case "visitor.seen": {
      const changes: Partial<StoreData> = {
        visitors: withEntry(state.visitors, event.visitor.id, event.visitor),
      };
      if (event.tool) {
        const activity: ToolActivity = { tool: event.tool.tool, summary: event.tool.summary, ts: event.ts };
        const previous = heldValue(state.visitorLog, event.visitor.id) ?? [];
        changes.toolFlash = withEntry(state.toolFlash, event.visitor.id, activity);
        changes.visitorLog = withEntry(
          state.visitorLog,
          event.visitor.id,
          [activity, ...previous].slice(0, visitorLogLimit),
        );
      }
      return changes;
    }

    case "visitor.gone": {
      const changes: Partial<StoreData> = { visitors: withoutEntry(state.visitors, event.visitorId) };
      if (state.selectedVisitorId === event.visitorId) changes.selectedVisitorId = null;
      return changes;
    }

    case "plan.quota":
      return { quota: event.quota };

    case "economy.entry":
      return state.economy ? { economy: bookEntry(state.economy, event.entry, now) } : {};

    case "economy.settings":
      return {
        economy: state.economy
          ? { ...state.economy, settings: event.settings }
          : { settings: event.settings, balances: emptyMap(), month: [] },
      };

    case "role.updated":
      return { roles: withEntry(state.roles, event.role.key, event.role) };

    case "roster.updated":
      return { roster: withEntry(state.roster, event.entry.id, event.entry) };

    case "setup.updated":
      return { setup: event.setup };

    case "auth.updated":
      return { auth: event.auth };

    case "claude.login":
      return { claudeLogin: event.login };

    case "notice":
      return { notice: event.text, noticeSerial: state.noticeSerial + 1 };

    default:
      return noCaseFor(event);
  }
}

/**
 * Reached by no event: the boundary lets through only the types above. The
 * parameter's type says so, so a type added to the events without its case
 * here does not compile.
 */
function noCaseFor(_event: never): Partial<StoreData> {
  return {};
}
