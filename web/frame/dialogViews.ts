import type { ComponentType } from "react";
import type { DialogKind, DialogRequest } from "../core/dialogs";
import { SearchPalette } from "./SearchPalette";
import { ShortcutsHelp } from "./ShortcutsHelp";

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
  search: SearchPalette,
  shortcuts: ShortcutsHelp,
};
