// The records that the backend and the simulator send inside events and that
// the store holds. Plain data only; an absent optional field and a null one
// mean the same to every reader.

export type IsoTime = string;
export type HexColor = string;

export type FloorStatus = "active" | "archived";

export interface FloorProject {
  instructions?: string[];
  docs?: boolean;
  skills?: string[];
}

export interface Floor {
  id: string;
  name: string;
  slug: string;
  color: HexColor;
  rootPath: string;
  level: number;
  status: FloorStatus;
  createdAt: IsoTime;
  logo?: string | null;
  project?: FloorProject | null;
}

export type AgentState =
  | "idle"
  | "working"
  | "thinking"
  | "waiting-approval"
  | "talking"
  | "paused"
  | "error";

export type AgentStatus = "active" | "paused" | "retired";

export type ModelProvider = "anthropic" | "ollama";

export interface ModelChoice {
  provider: ModelProvider;
  model: string;
}

export type PermissionValue = "auto" | "ask" | "deny";

export interface Permissions {
  readFiles: PermissionValue;
  writeFiles: PermissionValue;
  runCommands: PermissionValue;
  network: PermissionValue;
  outsideAllowedPaths: PermissionValue;
}

export type HeadShape = "round" | "box" | "tall";
export type Accessory = "none" | "cap" | "glasses" | "headphones" | "beanie";

export interface Look {
  bodyColor: HexColor;
  headShape: HeadShape;
  skinTone: HexColor;
  accessory: Accessory;
  accent: HexColor;
}

export interface Agent {
  id: string;
  floorId: string;
  name: string;
  role: string;
  systemPrompt: string;
  model: ModelChoice;
  allowedPaths: string[];
  permissions: Permissions;
  look: Look;
  state: AgentState;
  stateDetail?: string | null;
  deskIndex: number;
  costUsd: number;
  tokensIn: number;
  tokensOut: number;
  status: AgentStatus;
  createdAt: IsoTime;
  urgent?: boolean | null;
  /** Kept by the page, never sent by it: the task this agent is doing. */
  currentTaskId?: string;
}

export type TaskStatus = "todo" | "doing" | "waiting" | "interrupted" | "done" | "cancelled";
export type TaskSize = "S" | "M" | "L";

export interface Task {
  id: string;
  floorId: string;
  agentId?: string | null;
  title: string;
  description: string;
  status: TaskStatus;
  size?: TaskSize | null;
  createdAt: IsoTime;
  updatedAt: IsoTime;
}

export type ApprovalStatus = "pending" | "approved" | "denied";

export interface Approval {
  id: string;
  agentId: string;
  kind: string;
  description: string;
  payload: Record<string, unknown> | null;
  status: ApprovalStatus;
  ts: IsoTime;
}

export type MessageRole = "agent" | "user";

export interface Message {
  id: string;
  agentId: string;
  role: MessageRole;
  text: string;
  ts: IsoTime;
}

export interface Visitor {
  id: string;
  cwd: string;
  floorId?: string | null;
  lastEvent: string;
  lastSeen: IsoTime;
}

export interface ToolActivity {
  tool: string;
  summary: string;
  ts: IsoTime;
}

export interface Role {
  key: string;
  label: string;
  icon: string;
  permissions: Permissions;
  model: ModelChoice;
  handoffWords: string[];
  prompt: string;
  archived?: boolean | null;
}

export interface RosterEntry {
  id: string;
  floorId: string;
  name: string;
  role: string;
  description: string;
  systemPrompt: string;
  model: ModelChoice;
  permissions: Permissions;
  look: Look;
  agentId?: string | null;
  sourceFile?: string | null;
  createdAt: IsoTime;
}

export interface EconomySettings {
  enabled: boolean;
  currency: string;
  floorCapital: number;
  buildingCapital: number;
  taskValue: Record<TaskSize, number>;
  defaultSize: TaskSize;
  handoffSize: TaskSize;
  qualityBonus: number;
  salary: Record<string, number>;
  defaultSalary: number;
  modelFactor: Record<string, number>;
  rentRate: number;
  operations: boolean;
  usdToCurrency: number;
}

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

export interface EconomyEntry {
  id: string;
  ts: IsoTime;
  account: string;
  kind: EconomyEntryKind | string;
  amount: number;
  taskId?: string | null;
  agentId?: string | null;
  note: string;
}

export interface Economy {
  settings: EconomySettings;
  balances: Readonly<Record<string, number>>;
  month: readonly EconomyEntry[];
}

export type QuotaStatus = "ok" | "warning" | "limit";

export interface Quota {
  status: QuotaStatus;
  utilization?: number | null;
  window?: string | null;
  resetsAt?: IsoTime | null;
}

export interface Setup {
  done: boolean;
  baseDir: string;
  ownerName: string;
  companyName: string;
}

export type AuthMode = "plan" | "api";

export interface ClaudeLogin {
  state: "waiting" | "done" | "failed";
  url?: string | null;
  error?: string | null;
}
