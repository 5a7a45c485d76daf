import { createElement, type ComponentType } from "react";
import type { DialogKind, DialogRequest } from "../core/dialogs";
import { BackupsDialog } from "../desktop/BackupsDialog";
import { TrashDialog } from "../desktop/TrashDialog";
import { UndoDialog } from "../desktop/UndoDialog";
import { DailyReportDialog } from "../work/DailyReportDialog";
import { HistoryDialog } from "../work/HistoryDialog";
import { TaskBoard } from "../work/TaskBoard";
import { appStore } from "../core/store";
import { AgentEditor } from "../manage/AgentEditor";
import { ApprovalsDialog } from "../manage/ApprovalsDialog";
import { ArchiveFloorDialog } from "../manage/ArchiveFloorDialog";
import { MoveAgentDialog } from "../manage/MoveAgentDialog";
import { EconomyDialog } from "../manage/EconomyDialog";
import { FloorSettingsDialog } from "../manage/FloorSettingsDialog";
import { ImportProjectDialog } from "../manage/ImportProjectDialog";
import { NewFloorDialog } from "../manage/NewFloorDialog";
import { RosterDialog } from "../manage/RosterDialog";
import { NotificationsDialog } from "../desktop/NotificationsDialog";

export interface DialogViewProps {
  request: DialogRequest;
  /** Given to the views that close themselves, e.g. after saving. */
  onClose?: () => void;
}

const closeDialog = () => appStore.getState().openDialog(null);

/**
 * The view of each dialog kind. A kind without a view shows its titled box
 * with the close button only.
 */
export const dialogViews: Partial<Record<DialogKind, ComponentType<DialogViewProps>>> = {
  tasks: TaskBoard,
  history: HistoryDialog,
  report: DailyReportDialog,
  undo: UndoDialog,
  backups: BackupsDialog,
  trash: TrashDialog,
  createFloor: ({ onClose }) => createElement(NewFloorDialog, { onClose: onClose ?? closeDialog }),
  floorSettings: ({ request, onClose }) =>
    createElement(FloorSettingsDialog, { floorId: request.floorId ?? "", onClose: onClose ?? closeDialog }),
  createAgent: ({ request, onClose }) =>
    createElement(AgentEditor, { initialFloorId: request.floorId, onClose: onClose ?? closeDialog }),
  editAgent: ({ request, onClose }) =>
    createElement(AgentEditor, { agentId: request.agentId ?? "", onClose: onClose ?? closeDialog }),
  moveAgent: ({ request, onClose }) =>
    createElement(MoveAgentDialog, { agentId: request.agentId ?? "", onClose: onClose ?? closeDialog }),
  approvals: ApprovalsDialog,
  archiveFloor: ({ request, onClose }) =>
    createElement(ArchiveFloorDialog, { floorId: request.floorId ?? "", onClose: onClose ?? closeDialog }),
  roster: RosterDialog,
  import: ImportProjectDialog,
  economy: EconomyDialog,
  notifications: NotificationsDialog,
};
