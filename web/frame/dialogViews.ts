import type { ComponentType } from "react";
import type { DialogKind, DialogRequest } from "../core/dialogs";
import { NotificationsDialog } from "../desktop/NotificationsDialog";
import { SetupWizard } from "../desktop/SetupWizard";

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
  notifications: NotificationsDialog,
  setup: SetupWizard,
};
