import type { DialogRequest } from "./dialogs";
import type {
  Agent,
  Approval,
  AuthMode,
  ClaudeLogin,
  Economy,
  Floor,
  IsoTime,
  Message,
  Quota,
  Role,
  RosterEntry,
  Setup,
  Task,
  ToolActivity,
  Visitor,
} from "./records";
import { emptyMap } from "./keyedMap";
import type { SoundSettings } from "../bridge/soundSettings";

export type Source = "connecting" | "server" | "sim";
export type CameraMode = "cut" | "floor";

/** Everything the store holds besides its actions: building data, live cues, view and link state. */
export interface StoreData {
  floors: Readonly<Record<string, Floor>>;
  agents: Readonly<Record<string, Agent>>;
  messages: readonly Message[];
  approvals: Readonly<Record<string, Approval>>;
  visitors: Readonly<Record<string, Visitor>>;
  tasks: Readonly<Record<string, Task>>;
  selectedVisitorId: string | null;
  visitorLog: Readonly<Record<string, readonly ToolActivity[]>>;
  toolFlash: Readonly<Record<string, ToolActivity>>;
  streaming: Readonly<Record<string, string>>;
  source: Source;
  notice: string | null;
  /** Counts the notices given, so a repeated text restarts its display time. */
  noticeSerial: number;
  auth: AuthMode | null;
  quota: Quota | null;
  economy: Economy | null;
  roles: Readonly<Record<string, Role>>;
  roster: Readonly<Record<string, RosterEntry>>;
  setup: Setup | null;
  claudeLogin: ClaudeLogin | null;
  checkpoints: Readonly<Record<string, IsoTime>>;
  selectedAgentId: string | null;
  selectedFloorId: string | null;
  cameraMode: CameraMode;
  /** Counts the requests for the cut view, so a request while already there still brings the camera back. */
  cutViewRequests: number;
  /**
   * Counts the snapshots applied. Each replaces the whole building: the 3D
   * view then draws it at once, framed without a glide, also behind a dialog.
   */
  snapshotCount: number;
  dialog: DialogRequest | null;
  arriving: Readonly<Record<string, true>>;
  elevatorLevel: number;
  visiting: Readonly<Record<string, number>>;
  sound: SoundSettings;
}

export function initialStoreData(sound: SoundSettings): StoreData {
  return {
    floors: emptyMap(),
    agents: emptyMap(),
    messages: [],
    approvals: emptyMap(),
    visitors: emptyMap(),
    tasks: emptyMap(),
    selectedVisitorId: null,
    visitorLog: emptyMap(),
    toolFlash: emptyMap(),
    streaming: emptyMap(),
    source: "connecting",
    notice: null,
    noticeSerial: 0,
    auth: null,
    quota: null,
    economy: null,
    roles: emptyMap(),
    roster: emptyMap(),
    setup: null,
    claudeLogin: null,
    checkpoints: emptyMap(),
    selectedAgentId: null,
    selectedFloorId: null,
    cameraMode: "cut",
    cutViewRequests: 0,
    snapshotCount: 0,
    dialog: null,
    arriving: emptyMap(),
    elevatorLevel: 0,
    visiting: emptyMap(),
    sound,
  };
}
