// The records that the backend and the simulator send inside events and that
// the store holds. Plain data only; an absent optional field and a null one
// mean the same to every reader.
//
// Each record is written once, as the check that every value from outside
// passes (schema.ts); its type is read off that check. The checks cover what
// readers rely on: texts that the views only show or compare (colours, times,
// a look's head shape) are kept as sent, and records the page keeps without
// reading their fields (a floor's project, an approval's payload) are only
// records.

import { bool, freeRecord, listOf, mapOf, number, oneOf, optional, shape, text, type Infer } from "./schema";

/** Desks on a floor, and so the most agents that are not retired on one floor. */
export const desksPerFloor = 6;

export type IsoTime = string;
export type HexColor = string;

const isoTime = text;
const hexColor = text;
const anyNumber = number();
// Money stays within exact integers, so no sum of balances can run off to infinity.
const money = number({ largest: Number.MAX_SAFE_INTEGER });
const deskIndex = number({ integer: true, min: 0, below: desksPerFloor });

const floorStatus = oneOf("active", "archived");
export type FloorStatus = Infer<typeof floorStatus>;

/**
 * What a project import found: `instructions` (names of the project's
 * instruction files), `docs` (true when a documentation index was made),
 * `skills` (skill names). Kept as sent; its reader checks each field.
 */
export type FloorProject = Infer<typeof freeRecord>;

const floor = shape({
  id: text,
  name: text,
  slug: text,
  color: hexColor,
  rootPath: text,
  level: anyNumber,
  status: floorStatus,
  createdAt: isoTime,
  logo: optional(text),
  project: optional(freeRecord),
});
export type Floor = Infer<typeof floor>;

const agentState = oneOf("idle", "working", "thinking", "waiting-approval", "talking", "paused", "error");
export type AgentState = Infer<typeof agentState>;

const agentStatus = oneOf("active", "paused", "retired");
export type AgentStatus = Infer<typeof agentStatus>;

const modelProvider = oneOf("anthropic", "ollama");
export type ModelProvider = Infer<typeof modelProvider>;

const modelChoice = shape({ provider: modelProvider, model: text });
export type ModelChoice = Infer<typeof modelChoice>;

const permissionValue = oneOf("auto", "ask", "deny");
export type PermissionValue = Infer<typeof permissionValue>;

const permissions = shape({
  readFiles: permissionValue,
  writeFiles: permissionValue,
  runCommands: permissionValue,
  network: permissionValue,
  outsideAllowedPaths: permissionValue,
});
export type Permissions = Infer<typeof permissions>;

/** The head shapes and accessories the editors offer; a look from outside may name others (drawn round, without an accessory). */
export type HeadShape = "round" | "box" | "tall";
export type Accessory = "none" | "cap" | "glasses" | "headphones" | "beanie";

const look = shape({ bodyColor: hexColor, headShape: text, skinTone: hexColor, accessory: text, accent: hexColor });
export type Look = Infer<typeof look>;

/** Who an agent is: the same at work as on a floor's roster, waiting to be hired. */
const agentProfile = { name: text, role: text, systemPrompt: text, model: modelChoice, permissions, look };

const agent = shape({
  id: text,
  floorId: text,
  ...agentProfile,
  allowedPaths: listOf(text),
  state: agentState,
  stateDetail: optional(text),
  deskIndex,
  costUsd: anyNumber,
  tokensIn: anyNumber,
  tokensOut: anyNumber,
  status: agentStatus,
  createdAt: isoTime,
  urgent: optional(bool),
  /** Kept by the page, never sent by it: the task this agent is doing. */
  currentTaskId: optional(text),
});
export type Agent = Infer<typeof agent>;

const taskStatus = oneOf("todo", "doing", "waiting", "interrupted", "done", "cancelled");
export type TaskStatus = Infer<typeof taskStatus>;

const taskSize = oneOf("S", "M", "L");
export type TaskSize = Infer<typeof taskSize>;

const task = shape({
  id: text,
  floorId: text,
  agentId: optional(text),
  title: text,
  description: text,
  status: taskStatus,
  size: optional(taskSize),
  createdAt: isoTime,
  updatedAt: isoTime,
});
export type Task = Infer<typeof task>;

const approvalStatus = oneOf("pending", "approved", "denied");
export type ApprovalStatus = Infer<typeof approvalStatus>;

const approval = shape({
  id: text,
  agentId: text,
  kind: text,
  description: text,
  payload: optional(freeRecord),
  status: approvalStatus,
  ts: isoTime,
});
export type Approval = Infer<typeof approval>;

const messageRole = oneOf("agent", "user");
export type MessageRole = Infer<typeof messageRole>;

const message = shape({ id: text, agentId: text, role: messageRole, text, ts: isoTime });
export type Message = Infer<typeof message>;

const visitor = shape({ id: text, cwd: text, floorId: optional(text), lastEvent: text, lastSeen: isoTime });
export type Visitor = Infer<typeof visitor>;

/** One tool use as the backend reports it. */
const toolUse = shape({ tool: text, summary: text });

/** One tool use of an agent or a visitor, at the time of the event that reported it; the page makes these. */
export type ToolActivity = Infer<typeof toolUse> & { ts: IsoTime };

const role = shape({
  key: text,
  label: text,
  icon: text,
  permissions,
  model: modelChoice,
  handoffWords: listOf(text),
  prompt: text,
  archived: optional(bool),
});
export type Role = Infer<typeof role>;

const rosterEntry = shape({
  id: text,
  floorId: text,
  ...agentProfile,
  description: text,
  agentId: optional(text),
  sourceFile: optional(text),
  createdAt: isoTime,
});
export type RosterEntry = Infer<typeof rosterEntry>;

const economySettings = shape({
  enabled: bool,
  currency: text,
  floorCapital: anyNumber,
  buildingCapital: anyNumber,
  taskValue: shape({ S: anyNumber, M: anyNumber, L: anyNumber }),
  defaultSize: taskSize,
  handoffSize: taskSize,
  qualityBonus: anyNumber,
  salary: mapOf(anyNumber),
  defaultSalary: anyNumber,
  modelFactor: mapOf(anyNumber),
  rentRate: anyNumber,
  operations: bool,
  usdToCurrency: anyNumber,
});
export type EconomySettings = Infer<typeof economySettings>;

/** The kinds of movement the page books and labels; an entry from outside may name another. */
export type EconomyEntryKind =
  | "capital"
  | "invoice"
  | "invoice-void"
  | "salary"
  | "rent-out"
  | "rent-in"
  | "upgrade"
  | "operations"
  | "adjust";

const economyEntry = shape({
  id: text,
  ts: isoTime,
  account: text,
  kind: text,
  amount: money,
  taskId: optional(text),
  agentId: optional(text),
  note: text,
});
export type EconomyEntry = Infer<typeof economyEntry>;

const economy = shape({ settings: economySettings, balances: mapOf(money), month: listOf(economyEntry) });
export type Economy = Infer<typeof economy>;

const quotaStatus = oneOf("ok", "warning", "limit");
export type QuotaStatus = Infer<typeof quotaStatus>;

const quota = shape({
  status: quotaStatus,
  utilization: optional(anyNumber),
  window: optional(text),
  resetsAt: optional(isoTime),
});
export type Quota = Infer<typeof quota>;

// A setup may arrive with only some of its fields: readers fall back where one is absent.
const setup = shape({ done: optional(bool), baseDir: optional(text), ownerName: optional(text), companyName: optional(text) });
export type Setup = Infer<typeof setup>;

const authMode = oneOf("plan", "api");
export type AuthMode = Infer<typeof authMode>;

const claudeLogin = shape({ state: oneOf("waiting", "done", "failed"), url: optional(text), error: optional(text) });
export type ClaudeLogin = Infer<typeof claudeLogin>;

/** The checks of the records and of the values inside them, for the events that carry them. */
export const recordChecks = {
  isoTime,
  anyNumber,
  money,
  deskIndex,
  freeRecord,
  floor,
  agentState,
  agent,
  task,
  approval,
  messageRole,
  message,
  visitor,
  toolUse,
  role,
  rosterEntry,
  economySettings,
  economyEntry,
  economy,
  quota,
  setup,
  authMode,
  claudeLogin,
} as const;
