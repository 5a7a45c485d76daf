// The drop-down menus of the top bar ("Más ▾", "Piso ▾") open and close as
// every popup of the bar does (see useBarPopup); from the keyboard Enter or
// the arrows open one, the arrows walk its items, Enter chooses, Escape closes
// only the menu (the focus goes back to its button) and Tab leaves it.

import { useEffect, useState, type KeyboardEvent, type RefObject } from "react";
import { useBarPopup } from "./useBarPopup";

export interface DropdownMenu {
  open: boolean;
  button: RefObject<HTMLButtonElement | null>;
  list: RefObject<HTMLDivElement | null>;
  /** The button's press: opens the menu with its first item focused, or closes it. */
  toggle(): void;
  /** Closes the menu; with `refocus` the focus goes back to its button first. */
  close(refocus: boolean): void;
  onButtonKey(event: KeyboardEvent): void;
  onListKey(event: KeyboardEvent): void;
}

export function useDropdownMenu(): DropdownMenu {
  const popup = useBarPopup();
  const { open, popup: list } = popup;
  // Which item takes the focus when the list appears: the first, or the last when opened with the up arrow.
  const [focusFrom, setFocusFrom] = useState<"first" | "last">("first");

  const items = () => [...(list.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
  const focusItem = (index: number) => {
    const all = items();
    if (all.length > 0) all[(index + all.length) % all.length]!.focus();
  };

  useEffect(() => {
    if (open) focusItem(focusFrom === "first" ? 0 : -1);
    // Only opening (or the side it opens from) moves the focus; the list is read as drawn.
  }, [open, focusFrom]);

  const toggle = () => {
    setFocusFrom("first");
    popup.toggle();
  };

  const onButtonKey = (event: KeyboardEvent) => {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    event.preventDefault();
    setFocusFrom(event.key === "ArrowDown" ? "first" : "last");
    if (open) focusItem(event.key === "ArrowDown" ? 0 : -1);
    else popup.show();
  };

  const onListKey = (event: KeyboardEvent) => {
    const at = items().indexOf(document.activeElement as HTMLElement);
    const moves: Record<string, number> = { ArrowDown: at + 1, ArrowUp: at < 0 ? -1 : at - 1, Home: 0, End: -1 };
    if (Object.hasOwn(moves, event.key)) {
      event.preventDefault();
      focusItem(moves[event.key]!);
    } else if (event.key === "Tab") {
      popup.close(false);
    }
  };

  return { open, button: popup.button, list, toggle, close: popup.close, onButtonKey, onListKey };
}
