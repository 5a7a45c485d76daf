// The drop-down menus of the top bar ("Más ▾", "Piso ▾") behave alike: one is
// open at a time, a press outside closes it, and from the keyboard Enter or
// the arrows open it, the arrows walk its items, Enter chooses, Escape closes
// only the menu (the focus goes back to its button) and Tab leaves it.

import { useEffect, useRef, useState, type KeyboardEvent, type RefObject } from "react";

// The menu open now, so that opening another closes it.
let closeOpenMenu: (() => void) | null = null;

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
  const [open, setOpen] = useState(false);
  // Which item takes the focus when the list appears: the first, or the last when opened with the up arrow.
  const [focusFrom, setFocusFrom] = useState<"first" | "last">("first");
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);

  const items = () => [...(list.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
  const focusItem = (index: number) => {
    const all = items();
    if (all.length > 0) all[(index + all.length) % all.length]!.focus();
  };
  const close = (refocus: boolean) => {
    // The button takes the focus first, so nothing hidden with the list keeps it.
    if (refocus) button.current?.focus();
    setOpen(false);
  };

  useEffect(() => {
    if (!open) return;
    focusItem(focusFrom === "first" ? 0 : -1);
    const shut = () => setOpen(false);
    closeOpenMenu?.();
    closeOpenMenu = shut;
    const onPress = (event: PointerEvent | MouseEvent) => {
      const target = event.target;
      if (!(target instanceof Node)) return;
      if (button.current?.contains(target) || list.current?.contains(target)) return;
      shut();
    };
    // Capture: a press on the canvas or in a panel that stops its own events still closes the menu.
    window.addEventListener("pointerdown", onPress, true);
    return () => {
      window.removeEventListener("pointerdown", onPress, true);
      if (closeOpenMenu === shut) closeOpenMenu = null;
    };
    // Only opening (or the side it opens from) moves the focus; the list is read as drawn.
  }, [open, focusFrom]);

  const toggle = () => {
    setFocusFrom("first");
    setOpen(!open);
  };

  const onButtonKey = (event: KeyboardEvent) => {
    if (event.key === "Escape" && open) {
      event.preventDefault();
      event.stopPropagation();
      close(true);
      return;
    }
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    event.preventDefault();
    setFocusFrom(event.key === "ArrowDown" ? "first" : "last");
    if (open) focusItem(event.key === "ArrowDown" ? 0 : -1);
    else setOpen(true);
  };

  const onListKey = (event: KeyboardEvent) => {
    const at = items().indexOf(document.activeElement as HTMLElement);
    const moves: Record<string, number> = { ArrowDown: at + 1, ArrowUp: at < 0 ? -1 : at - 1, Home: 0, End: -1 };
    if (Object.hasOwn(moves, event.key)) {
      event.preventDefault();
      focusItem(moves[event.key]!);
    } else if (event.key === "Escape") {
      // The menu takes this Escape: it must not also clear the selection or leave the floor view.
      event.preventDefault();
      event.stopPropagation();
      close(true);
    } else if (event.key === "Tab") {
      close(false);
    }
  };

  return { open, button, list, toggle, close, onButtonKey, onListKey };
}
