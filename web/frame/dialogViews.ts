import { createElement } from "react";
import type { DialogViews } from "../core/dialogs";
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

const closeDialog = () => appStore.getState().openDialog(null);

/**
 * The view of each dialog kind. A kind without a view shows its titled box
 * with the close button only.
 */
export const dialogViews: DialogViews = {
  // The frame's own
  search: SearchPalette,
  shortcuts: ShortcutsHelp,
  // Agent work
  tasks: TaskBoard,
  history: HistoryDialog,
  report: DailyReportDialog,
  // Building management and economy
  createFloor: ({ onClose }) => createElement(NewFloorDialog, { onClose: onClose ?? closeDialog }),
  floorSettings: ({ request, onClose }) =>
    createElement(FloorSettingsDialog, { floorId: request.floorId ?? "", onClose: onClose ?? closeDialog }),
  archiveFloor: ({ request, onClose }) =>
    createElement(ArchiveFloorDialog, { floorId: request.floorId ?? "", onClose: onClose ?? closeDialog }),
  createAgent: ({ request, onClose }) =>
    createElement(AgentEditor, { initialFloorId: request.floorId, LookPreview, onClose: onClose ?? closeDialog }),
  editAgent: ({ request, onClose }) =>
    createElement(AgentEditor, { agentId: request.agentId ?? "", LookPreview, onClose: onClose ?? closeDialog }),
  moveAgent: ({ request, onClose }) =>
    createElement(MoveAgentDialog, { agentId: request.agentId ?? "", onClose: onClose ?? closeDialog }),
  approvals: ApprovalsDialog,
  notebook: ({ request, onClose }) =>
    createElement(NotebookDialog, { agentId: request.agentId ?? "", onClose: onClose ?? closeDialog }),
  roles: RolesDialog,
  roster: RosterDialog,
  import: ImportProjectDialog,
  economy: EconomyDialog,
  // Desktop integration and safekeeping
  setup: SetupWizard,
  notifications: NotificationsDialog,
  undo: UndoDialog,
  backups: BackupsDialog,
  trash: TrashDialog,
};
