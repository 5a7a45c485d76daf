// What the page and whatever answers for the backend (the local server over
// the socket, or the in-page simulator) agree on: the commands, the queries,
// their answers, and the handles a view gets when it links to a backend.

import type {
  Agent,
  AuthMode,
  EconomyEntry,
  EconomySettings,
  HexColor,
  IsoTime,
  Message,
  ModelChoice,
  Role,
  Setup,
  TaskSize,
  TaskStatus,
} from "../records";
import type { BackendEvent } from "../events";
import type { Source } from "../state";

// ---------------------------------------------------------------------------
// Command arguments

export interface NewFloor {
  name: string;
  color: HexColor;
  rootPath: string;
  importProject: boolean;
}

/** Only the fields that changed travel; `createFolder` always does. */
export interface FloorChanges {
  name?: string;
  color?: HexColor;
  rootPath?: string;
  createFolder: boolean;
}

export type NewAgent = Pick<
  Agent,
  "floorId" | "name" | "role" | "systemPrompt" | "model" | "allowedPaths" | "permissions" | "look"
>;

/** The editable profile of an agent, as the agent editor saves it. */
export type AgentProfile = Omit<NewAgent, "floorId">;

export type AgentChanges = AgentProfile | { urgent: boolean };

export interface NewTask {
  floorId: string;
  title: string;
  description: string;
  agentId?: string;
  size?: TaskSize;
}

/** One change at a time: a status, an assignee (null unassigns) or a size. */
export type TaskChange = { status: TaskStatus } | { agentId: string | null } | { size: TaskSize };

export type ManualBackupReason = "a-mano" | "antes-de-actualizar";

export interface ImportRequest {
  rootPath: string;
  floorName: string;
  color: HexColor;
  /** The `file` values of the chosen agent definitions. */
  agents: string[];
  instructions: boolean;
  docs: boolean;
}

/** Every change of the building's data the page can ask for. Results come back only as events. */
export interface CommandSet {
  createFloor(floor: NewFloor): void;
  updateFloor(floorId: string, changes: FloorChanges): void;
  archiveFloor(floorId: string): void;
  restoreFloor(floorId: string): void;
  setFloorLogo(floorId: string, logo: string | null): void;
  createAgent(agent: NewAgent): void;
  updateAgent(agentId: string, changes: AgentChanges): void;
  moveAgent(agentId: string, floorId: string): void;
  retireAgent(agentId: string): void;
  restoreAgent(agentId: string): void;
  releaseAgent(agentId: string): void;
  hireAgent(rosterEntryId: string): void;
  pauseAgent(agentId: string): void;
  resumeAgent(agentId: string): void;
  interruptAgent(agentId: string): void;
  sendMessage(agentId: string, text: string): void;
  resolveApproval(approvalId: string, approved: boolean): void;
  undoCheckpoint(agentId: string): void;
  createTask(task: NewTask): void;
  updateTask(taskId: string, change: TaskChange): void;
  startTask(taskId: string): void;
  setNotebook(agentId: string, text: string): void;
  setEconomySettings(settings: EconomySettings): void;
  saveRole(role: Role): void;
  importProject(request: ImportRequest): void;
  saveSetup(setup: Setup): void;
  installHooks(): void;
  claudeLogin(): void;
  claudeLoginCode(code: string): void;
  /** The key goes only with "api". */
  setAuth(mode: AuthMode, apiKey?: string): void;
  backupNow(reason: ManualBackupReason): void;
  exportBuilding(): void;
  restoreBackup(path: string): void;
}

export type CommandName = keyof CommandSet;

/** How the backend acknowledges one command. */
export interface CommandAck {
  ok: boolean;
  error?: string;
}

// ---------------------------------------------------------------------------
// Query arguments and answers

export interface HistoryFilter {
  floorId?: string;
  agentId?: string;
  /** Day key YYYY-MM-DD. */
  day?: string;
  limit: number;
}

export interface HistoryRecord {
  id: number | string;
  ts: IsoTime;
  type: string;
  agentId: string | null;
  floorId: string | null;
  payload: BackendEvent;
}

/** Cumulative US dollars per agent id, before and by the end of one local day. */
export type CostRange = Record<string, { start: number; end: number }>;

export interface LedgerFilter {
  /** Month key YYYY-MM. */
  month: string;
}

export interface EnvironmentCheck {
  key: string;
  ok: boolean;
  optional?: boolean;
  label: string;
  detail: string;
  fix?: string;
}

export interface ScannedProject {
  name: string;
  rootPath: string;
  floorId?: string;
  agents: number;
  instructions: string[];
  docs: boolean;
}

export interface CheckpointChange {
  file: string;
  status: "A" | "M" | "D";
}

export interface CheckpointDiff {
  at: IsoTime;
  root: string;
  changes: CheckpointChange[];
}

export type BackupReason = "diaria" | "a-mano" | "antes-de-actualizar" | "antes-de-restaurar";

export interface BackupEntry {
  name: string;
  path: string;
  ts: IsoTime;
  reason: BackupReason;
  size: number;
}

export interface BackupList {
  list: BackupEntry[];
  dir: string;
  pendingRestore: boolean;
}

export interface ImportAgent {
  file: string;
  name: string;
  role: string;
  model: ModelChoice;
  fileModel?: string;
  description: string;
  existingId?: string;
  changed?: boolean;
}

export interface ImportProposal {
  rootPath: string;
  floorName: string;
  floorId?: string;
  instructions: string[];
  docs: string[];
  skills: string[];
  agents: ImportAgent[];
}

export interface ImportPreviewError {
  error: string;
}

export type ImportPreview = ImportProposal | ImportPreviewError;

/** Every read the store does not hold. The socket's set never rejects: failures become fallbacks. */
export interface QuerySet {
  history(filter: HistoryFilter): Promise<HistoryRecord[]>;
  costs(day: string): Promise<CostRange>;
  ledger(filter: LedgerFilter): Promise<EconomyEntry[]>;
  notebook(agentId: string): Promise<string>;
  searchMessages(text: string): Promise<Message[]>;
  environment(): Promise<EnvironmentCheck[]>;
  scanProjects(baseDir: string): Promise<ScannedProject[]>;
  checkpointDiff(agentId: string): Promise<CheckpointDiff | null>;
  backups(): Promise<BackupList>;
  importPreview(folder: string): Promise<ImportPreview>;
}

export type QueryName = keyof QuerySet;

// ---------------------------------------------------------------------------
// Linking a view to a backend

/** Where the building's data comes from: the store's `source`. */
export type ConnectionSource = Source;

export interface ConnectionHandlers {
  onEvent(event: BackendEvent): void;
  onSource(source: ConnectionSource): void;
  /** A notice for the user. */
  onError(text: string): void;
}

export interface BackendConnection {
  close(): void;
}
