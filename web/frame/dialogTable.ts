import { createElement, type ComponentType } from "react";
import type { DialogKind, DialogRequest, DialogRequestOf, DialogViewProps } from "../core/dialogs";
import { appStore } from "../core/store";
import { BackupsDialog } from "../desktop/BackupsDialog";
import { NotificationsDialog } from "../desktop/NotificationsDialog";
import { SetupWizard } from "../desktop/SetupWizard";
import { TrashDialog } from "../desktop/TrashDialog";
import { UndoDialog } from "../desktop/UndoDialog";
import { AgentEditor } from "../manage/AgentEditor";
import { ApprovalsDialog } from "../manage/ApprovalsDialog";
import { ArchiveFloorDialog } from "../manage/ArchiveFloorDialog";
import { EconomyDialog } from "../manage/EconomyDialog";
import { FloorSettingsDialog } from "../manage/FloorSettingsDialog";
import { ImportProjectDialog } from "../manage/ImportProjectDialog";
import { MoveAgentDialog } from "../manage/MoveAgentDialog";
import { NewFloorDialog } from "../manage/NewFloorDialog";
import { NotebookDialog } from "../manage/NotebookDialog";
import { RolesDialog } from "../manage/RolesDialog";
import { RosterDialog } from "../manage/RosterDialog";
import { LookPreview } from "../scene/LookPreview";
import { DailyReportDialog } from "../work/DailyReportDialog";
import { HistoryDialog } from "../work/HistoryDialog";
import { TaskBoard } from "../work/TaskBoard";
import { SearchPalette } from "./SearchPalette";
import { ShortcutsHelp } from "./ShortcutsHelp";

type RequestField = "floorId" | "agentId" | "rootPath";

/** The box a kind's view stands in. */
export interface DialogFrame {
  title: string;
  /** The 760-pixel box rather than the 420-pixel one. */
  wide: boolean;
  /** Whether the view gets an `onClose` to close itself after saving. */
  closes: boolean;
  /** The request fields whose change builds the view anew while the same kind stays open. */
  rebuildOn: readonly RequestField[];
}

/** A kind's box and its view, which is handed exactly that kind's request. */
export interface DialogEntry<K extends DialogKind> extends DialogFrame {
  rebuildOn: readonly Extract<keyof DialogRequestOf<K>, RequestField>[];
  view: ComponentType<DialogViewProps<K>>;
}

const closeDialog = () => appStore.getState().openDialog(null);

/**
 * Every kind of dialog, as the frame assembles them: a new kind of
 * `DialogKind` does not compile until it has its entry here.
 */
export const dialogTable: { readonly [K in DialogKind]: DialogEntry<K> } = {
  createFloor: {
    title: "Nuevo piso",
    wide: false,
    closes: true,
    rebuildOn: [],
    view: ({ onClose }) => createElement(NewFloorDialog, { onClose: onClose ?? closeDialog }),
  },
  createAgent: {
    title: "Nuevo agente",
    wide: true,
    closes: true,
    rebuildOn: ["floorId"],
    view: ({ request, onClose }) =>
      createElement(AgentEditor, { initialFloorId: request.floorId, LookPreview, onClose: onClose ?? closeDialog }),
  },
  undo: { title: "Deshacer lo que hizo", wide: true, closes: true, rebuildOn: ["agentId"], view: UndoDialog },
  backups: { title: "Copias de seguridad", wide: true, closes: false, rebuildOn: [], view: BackupsDialog },
  trash: { title: "Papelera", wide: false, closes: false, rebuildOn: [], view: TrashDialog },
  setup: { title: "Configuración inicial", wide: false, closes: true, rebuildOn: [], view: SetupWizard },
  search: { title: "Buscar", wide: true, closes: false, rebuildOn: [], view: SearchPalette },
  notifications: { title: "Avisos del escritorio", wide: false, closes: false, rebuildOn: [], view: NotificationsDialog },
  roster: { title: "Plantilla del piso", wide: true, closes: false, rebuildOn: ["floorId", "rootPath"], view: RosterDialog },
  import: { title: "Importar proyecto", wide: true, closes: false, rebuildOn: [], view: ImportProjectDialog },
  roles: { title: "Roles", wide: true, closes: false, rebuildOn: [], view: RolesDialog },
  editAgent: {
    title: "Editar agente",
    wide: true,
    closes: true,
    rebuildOn: ["agentId"],
    view: ({ request, onClose }) =>
      createElement(AgentEditor, { agentId: request.agentId, LookPreview, onClose: onClose ?? closeDialog }),
  },
  economy: { title: "Economía", wide: true, closes: false, rebuildOn: [], view: EconomyDialog },
  notebook: {
    title: "Cuaderno",
    wide: true,
    closes: true,
    rebuildOn: ["agentId"],
    view: ({ request, onClose }) =>
      createElement(NotebookDialog, { agentId: request.agentId, onClose: onClose ?? closeDialog }),
  },
  moveAgent: {
    title: "Mover de piso",
    wide: false,
    closes: true,
    rebuildOn: ["agentId"],
    view: ({ request, onClose }) =>
      createElement(MoveAgentDialog, { agentId: request.agentId, onClose: onClose ?? closeDialog }),
  },
  tasks: { title: "Tareas", wide: true, closes: false, rebuildOn: [], view: TaskBoard },
  history: { title: "Historial", wide: true, closes: false, rebuildOn: [], view: HistoryDialog },
  approvals: { title: "Aprobaciones pendientes", wide: false, closes: false, rebuildOn: [], view: ApprovalsDialog },
  report: { title: "Reporte diario", wide: true, closes: false, rebuildOn: [], view: DailyReportDialog },
  floorSettings: {
    title: "Ajustes del piso",
    wide: false,
    closes: true,
    rebuildOn: ["floorId"],
    view: ({ request, onClose }) =>
      createElement(FloorSettingsDialog, { floorId: request.floorId, onClose: onClose ?? closeDialog }),
  },
  shortcuts: { title: "Atajos de teclado", wide: false, closes: false, rebuildOn: [], view: ShortcutsHelp },
  archiveFloor: {
    title: "Archivar piso",
    wide: false,
    closes: true,
    rebuildOn: ["floorId"],
    view: ({ request, onClose }) =>
      createElement(ArchiveFloorDialog, { floorId: request.floorId, onClose: onClose ?? closeDialog }),
  },
};

export function dialogInfo(kind: string): DialogFrame | undefined {
  return Object.hasOwn(dialogTable, kind) ? dialogTable[kind as DialogKind] : undefined;
}

/** A request's view, handed exactly its kind's request. */
export function DialogView<K extends DialogKind>({ request, onClose }: DialogViewProps<K>) {
  return createElement(dialogTable[request.kind].view, { request, onClose });
}

/**
 * The identity of a request's view: the same key keeps the view and its
 * state, a new key builds it anew. For `roster` the folder counts only when
 * no floor is given.
 */
export function dialogViewKey(request: DialogRequest): string {
  const info = dialogInfo(request.kind);
  if (!info) return request.kind;
  if (request.kind === "roster") {
    return request.floorId ? `roster:floor:${request.floorId}` : `roster:path:${request.rootPath ?? ""}`;
  }
  const fields: { kind: DialogKind } & Partial<Record<RequestField, string>> = request;
  return [request.kind, ...info.rebuildOn.map((field) => fields[field] ?? "")].join(":");
}
