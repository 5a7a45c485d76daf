export type EconomyTab = "payroll" | "balance" | "ledger" | "settings";

/**
 * What each kind of dialog is opened with: the floor, agent, folder, economy
 * tab or task it concerns. A kind that needs nothing has no fields.
 */
export interface DialogFields {
  createFloor: {};
  /** The floor to start on, when it has room. */
  createAgent: { floorId?: string };
  undo: { agentId: string };
  backups: {};
  trash: {};
  setup: {};
  search: {};
  notifications: {};
  /** The floor to show first, or else the folder to find it by. */
  roster: { floorId?: string; rootPath?: string };
  /** The folder to start from. */
  import: { rootPath?: string };
  roles: {};
  editAgent: { agentId: string };
  /** The first tab and the account shown first. */
  economy: { floorId?: string; tab?: EconomyTab };
  notebook: { agentId: string };
  moveAgent: { agentId: string };
  /** The board's first filters, and the task it opens on, shown and focused wherever it lies in its column. */
  tasks: { floorId?: string; agentId?: string; taskId?: string };
  /** The history's first filters. */
  history: { floorId?: string; agentId?: string };
  approvals: {};
  report: {};
  floorSettings: { floorId: string };
  shortcuts: {};
  archiveFloor: { floorId: string };
}

export type DialogKind = keyof DialogFields;

/** The request that opens a dialog of one kind. */
export type DialogRequestOf<K extends DialogKind> = { kind: K } & DialogFields[K];

/** The one open dialog: a kind and exactly the fields that kind is opened with. */
export type DialogRequest = { [K in DialogKind]: DialogRequestOf<K> }[DialogKind];

/** What a dialog view receives from the dialog host. */
export interface DialogViewProps<K extends DialogKind> {
  request: DialogRequestOf<K>;
  /** Given to the views that close themselves, e.g. after saving. */
  onClose?: () => void;
}
