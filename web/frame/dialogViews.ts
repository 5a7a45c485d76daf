import type { ComponentType } from "react";
import type { DialogKind, DialogRequest } from "../core/dialogs";
import { BackupsDialog } from "../desktop/BackupsDialog";
import { TrashDialog } from "../desktop/TrashDialog";
import { UndoDialog } from "../desktop/UndoDialog";
import { DailyReportDialog } from "../work/DailyReportDialog";
import { HistoryDialog } from "../work/HistoryDialog";
import { TaskBoard } from "../work/TaskBoard";

export interface DialogViewProps {
  request: DialogRequest;
  /** Given to the views that close themselves, e.g. after saving. */
  onClose?: () => void;
}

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
};
