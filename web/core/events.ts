// The events that the backend and the simulator send, each type with the
// checks of its fields. The table is the one place an event type is written:
// its type below is read off it, the boundary checks events by it
// (eventCheck.ts), and the reducer must give each type its own case.

import { recordChecks as is, type IsoTime } from "./records";
import { bool, listOf, mapOf, optional, shape, text, type FieldChecks, type Flat, type Infer, type ShapeOf } from "./schema";

const snapshot = shape({
  floors: listOf(is.floor),
  agents: listOf(is.agent),
  messages: listOf(is.message),
  approvals: listOf(is.approval),
  tasks: optional(listOf(is.task)),
  visitors: optional(listOf(is.visitor)),
  auth: optional(is.authMode),
  quota: optional(is.quota),
  economy: optional(is.economy),
  roles: optional(listOf(is.role)),
  roster: optional(listOf(is.rosterEntry)),
  setup: optional(is.setup),
  /** The time of each agent's latest restore point, by agent id. */
  checkpoints: optional(mapOf(is.isoTime)),
});

/** The whole building as the backend sends it on every connection. */
export type Snapshot = Infer<typeof snapshot>;

/** The fields of each event type besides `type` and `ts`. */
export const eventFields = {
  snapshot: { snapshot },
  "floor.created": { floor: is.floor },
  "floor.updated": { floor: is.floor },
  "floor.archived": { floorId: text },
  "agent.created": { agent: is.agent },
  "agent.updated": { agent: is.agent },
  "agent.state": { agentId: text, state: is.agentState, detail: optional(text) },
  "agent.message": { id: optional(text), agentId: text, role: is.messageRole, text },
  "agent.stream": { agentId: text, text: optional(text) },
  "agent.tool": { agentId: text, tool: text, summary: text },
  "agent.approval.requested": {
    approvalId: text,
    agentId: text,
    kind: optional(text),
    description: text,
    payload: optional(is.freeRecord),
  },
  "agent.approval.resolved": { approvalId: text, approved: bool },
  "agent.handoff": { fromId: text, toId: text, summary: text },
  "agent.moved": { agentId: text, floorId: text, deskIndex: optional(is.deskIndex) },
  "agent.paused": { agentId: text },
  "agent.resumed": { agentId: text },
  "agent.retired": { agentId: text },
  "agent.cost": { agentId: text, tokensIn: is.anyNumber, tokensOut: is.anyNumber, usd: is.anyNumber },
  "agent.checkpoint": { agentId: text, at: is.isoTime },
  "task.created": { task: is.task },
  "task.updated": { task: is.task },
  "visitor.seen": { visitor: is.visitor, tool: optional(is.toolUse) },
  "visitor.gone": { visitorId: text },
  "plan.quota": { quota: is.quota },
  "economy.entry": { entry: is.economyEntry },
  "economy.settings": { settings: is.economySettings },
  "role.updated": { role: is.role },
  "roster.updated": { entry: is.rosterEntry },
  "setup.updated": { setup: is.setup },
  "auth.updated": { auth: is.authMode },
  "claude.login": { login: is.claudeLogin },
  notice: { text },
} as const satisfies Readonly<Record<string, FieldChecks>>;

export type BackendEventType = keyof typeof eventFields;

type EventsByType = { [T in BackendEventType]: Flat<{ type: T; ts: IsoTime } & ShapeOf<(typeof eventFields)[T]>> };

/** One event from the backend or the simulator. */
export type BackendEvent = EventsByType[BackendEventType];

/** The event of one type. */
export type EventOf<T extends BackendEventType> = Extract<BackendEvent, { type: T }>;

/** An event's fields without its time, one member per event type. */
export type EventBody = BackendEvent extends infer E ? (E extends BackendEvent ? Omit<E, "ts"> : never) : never;
