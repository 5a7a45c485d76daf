import type { ComponentType } from "react";

export const dialogKinds = [
  "createFloor",
  "createAgent",
  "undo",
  "backups",
  "trash",
  "setup",
  "search",
  "notifications",
  "roster",
  "import",
  "roles",
  "editAgent",
  "economy",
  "notebook",
  "moveAgent",
  "tasks",
  "history",
  "approvals",
  "report",
  "floorSettings",
  "shortcuts",
  "archiveFloor",
] as const;

export type DialogKind = (typeof dialogKinds)[number];

export type EconomyTab = "payroll" | "balance" | "ledger" | "settings";

/** The one open dialog and the floor, agent, folder, economy tab or task it concerns. */
export interface DialogRequest {
  kind: DialogKind;
  floorId?: string;
  agentId?: string;
  rootPath?: string;
  tab?: EconomyTab;
  /** The task the board opens on, shown and focused wherever it lies in its column. */
  taskId?: string;
}

/** What every dialog view receives from the dialog host. */
export interface DialogViewProps {
  request: DialogRequest;
  /** Given to the views that close themselves, e.g. after saving. */
  onClose?: () => void;
}

/** The view of each dialog kind, as the frame assembles them. */
export type DialogViews = Partial<Record<DialogKind, ComponentType<DialogViewProps>>>;
