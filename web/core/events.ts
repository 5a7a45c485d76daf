import type {
  Agent,
  AgentState,
  Approval,
  AuthMode,
  ClaudeLogin,
  Economy,
  EconomyEntry,
  EconomySettings,
  Floor,
  IsoTime,
  Message,
  MessageRole,
  Quota,
  Role,
  RosterEntry,
  Setup,
  Task,
  Visitor,
} from "./records";

/** The whole building as the backend sends it on every connection. */
export interface Snapshot {
  floors: Floor[];
  agents: Agent[];
  messages: Message[];
  approvals: Approval[];
  tasks?: Task[] | null;
  visitors?: Visitor[] | null;
  auth?: AuthMode | null;
  quota?: Quota | null;
  economy?: Economy | null;
  roles?: Role[] | null;
  roster?: RosterEntry[] | null;
  setup?: Setup | null;
  checkpoints?: Record<string, IsoTime> | null;
}

interface EventBase<T extends string> {
  type: T;
  ts: IsoTime;
}

export type SnapshotEvent = EventBase<"snapshot"> & { snapshot: Snapshot };
export type FloorCreatedEvent = EventBase<"floor.created"> & { floor: Floor };
export type FloorUpdatedEvent = EventBase<"floor.updated"> & { floor: Floor };
export type FloorArchivedEvent = EventBase<"floor.archived"> & { floorId: string };
export type AgentCreatedEvent = EventBase<"agent.created"> & { agent: Agent };
export type AgentUpdatedEvent = EventBase<"agent.updated"> & { agent: Agent };
export type AgentStateEvent = EventBase<"agent.state"> & {
  agentId: string;
  state: AgentState;
  detail?: string | null;
};
export type AgentMessageEvent = EventBase<"agent.message"> & {
  id?: string | null;
  agentId: string;
  role: MessageRole;
  text: string;
};
export type AgentStreamEvent = EventBase<"agent.stream"> & { agentId: string; text?: string | null };
export type AgentToolEvent = EventBase<"agent.tool"> & { agentId: string; tool: string; summary: string };
export type ApprovalRequestedEvent = EventBase<"agent.approval.requested"> & {
  approvalId: string;
  agentId: string;
  kind?: string | null;
  description: string;
  payload?: Record<string, unknown> | null;
};
export type ApprovalResolvedEvent = EventBase<"agent.approval.resolved"> & {
  approvalId: string;
  approved: boolean;
};
export type AgentHandoffEvent = EventBase<"agent.handoff"> & { fromId: string; toId: string; summary: string };
export type AgentMovedEvent = EventBase<"agent.moved"> & {
  agentId: string;
  floorId: string;
  deskIndex?: number | null;
};
export type AgentPausedEvent = EventBase<"agent.paused"> & { agentId: string };
export type AgentResumedEvent = EventBase<"agent.resumed"> & { agentId: string };
export type AgentRetiredEvent = EventBase<"agent.retired"> & { agentId: string };
export type AgentCostEvent = EventBase<"agent.cost"> & {
  agentId: string;
  tokensIn: number;
  tokensOut: number;
  usd: number;
};
export type AgentCheckpointEvent = EventBase<"agent.checkpoint"> & { agentId: string; at: IsoTime };
export type TaskCreatedEvent = EventBase<"task.created"> & { task: Task };
export type TaskUpdatedEvent = EventBase<"task.updated"> & { task: Task };
export type VisitorSeenEvent = EventBase<"visitor.seen"> & {
  visitor: Visitor;
  tool?: { tool: string; summary: string } | null;
};
export type VisitorGoneEvent = EventBase<"visitor.gone"> & { visitorId: string };
export type PlanQuotaEvent = EventBase<"plan.quota"> & { quota: Quota };
export type EconomyEntryEvent = EventBase<"economy.entry"> & { entry: EconomyEntry };
export type EconomySettingsEvent = EventBase<"economy.settings"> & { settings: EconomySettings };
export type RoleUpdatedEvent = EventBase<"role.updated"> & { role: Role };
export type RosterUpdatedEvent = EventBase<"roster.updated"> & { entry: RosterEntry };
export type SetupUpdatedEvent = EventBase<"setup.updated"> & { setup: Setup };
export type AuthUpdatedEvent = EventBase<"auth.updated"> & { auth: AuthMode };
export type ClaudeLoginEvent = EventBase<"claude.login"> & { login: ClaudeLogin };
export type NoticeEvent = EventBase<"notice"> & { text: string };

/** One event from the backend or the simulator. */
export type BackendEvent =
  | SnapshotEvent
  | FloorCreatedEvent
  | FloorUpdatedEvent
  | FloorArchivedEvent
  | AgentCreatedEvent
  | AgentUpdatedEvent
  | AgentStateEvent
  | AgentMessageEvent
  | AgentStreamEvent
  | AgentToolEvent
  | ApprovalRequestedEvent
  | ApprovalResolvedEvent
  | AgentHandoffEvent
  | AgentMovedEvent
  | AgentPausedEvent
  | AgentResumedEvent
  | AgentRetiredEvent
  | AgentCostEvent
  | AgentCheckpointEvent
  | TaskCreatedEvent
  | TaskUpdatedEvent
  | VisitorSeenEvent
  | VisitorGoneEvent
  | PlanQuotaEvent
  | EconomyEntryEvent
  | EconomySettingsEvent
  | RoleUpdatedEvent
  | RosterUpdatedEvent
  | SetupUpdatedEvent
  | AuthUpdatedEvent
  | ClaudeLoginEvent
  | NoticeEvent;

export type BackendEventType = BackendEvent["type"];

/** The event of one type, for code that builds events (the simulator). */
export type EventOf<T extends BackendEventType> = Extract<BackendEvent, { type: T }>;

/** An event's fields without its time, one member per event type. */
export type EventBody = BackendEvent extends infer E ? (E extends BackendEvent ? Omit<E, "ts"> : never) : never;
