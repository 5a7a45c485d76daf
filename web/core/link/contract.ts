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
import type { CheckedEvent } from "../eventCheck";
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

/** The first-run settings as the setup saves them: every field given. */
export type SetupToSave = { [K in keyof Setup]-?: NonNullable<Setup[K]> };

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

/**
 * Every change of the building's data the page can ask for, each answering
 * with `R`. Results come back only as events; what an operation answers says
 * only whether the backend took the command.
 */
export interface CommandOperations<R> {
  createFloor(floor: NewFloor): R;
  updateFloor(floorId: string, changes: FloorChanges): R;
  archiveFloor(floorId: string): R;
  restoreFloor(floorId: string): R;
  setFloorLogo(floorId: string, logo: string | null): R;
  createAgent(agent: NewAgent): R;
  updateAgent(agentId: string, changes: AgentChanges): R;
  moveAgent(agentId: string, floorId: string): R;
  retireAgent(agentId: string): R;
  restoreAgent(agentId: string): R;
  releaseAgent(agentId: string): R;
  hireAgent(rosterEntryId: string): R;
  pauseAgent(agentId: string): R;
  resumeAgent(agentId: string): R;
  interruptAgent(agentId: string): R;
  sendMessage(agentId: string, text: string): R;
  resolveApproval(approvalId: string, approved: boolean): R;
  undoCheckpoint(agentId: string): R;
  createTask(task: NewTask): R;
  updateTask(taskId: string, change: TaskChange): R;
  startTask(taskId: string): R;
  setNotebook(agentId: string, text: string): R;
  setEconomySettings(settings: EconomySettings): R;
  saveRole(role: Role): R;
  importProject(request: ImportRequest): R;
  saveSetup(setup: SetupToSave): R;
  installHooks(): R;
  claudeLogin(): R;
  claudeLoginCode(code: string): R;
  /** The key goes only with "api". */
  setAuth(mode: AuthMode, apiKey?: string): R;
  backupNow(reason: ManualBackupReason): R;
  exportBuilding(): R;
  restoreBackup(path: string): R;
}

/** What one command came to. */
export type CommandOutcome =
  /** The backend took it; its result arrives as events. */
  | { readonly kind: "accepted" }
  /** No backend was linked, so nothing was sent. */
  | { readonly kind: "notDelivered" }
  /** The backend said no, with its reason when it gave one. */
  | { readonly kind: "refused"; readonly error?: string }
  /** The acknowledgement did not come in time, or the link dropped while it was awaited. */
  | { readonly kind: "noAnswer" };

/** A backend in the page answers at once; one over the socket once its acknowledgement came or time ran out. */
export type CommandReply = CommandOutcome | Promise<CommandOutcome>;

/** A backend's commands, each giving back its outcome. */
export type CommandSet = CommandOperations<CommandReply>;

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
  /** One event, checked where it entered the page (the socket, another window, the simulator). */
  onEvent(event: CheckedEvent): void;
  onSource(source: ConnectionSource): void;
  /** A notice for the user. */
  onError(text: string): void;
}

export interface BackendConnection {
  close(): void;
}
