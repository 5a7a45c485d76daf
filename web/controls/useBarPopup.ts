// What the top bar opens under its buttons ("Más ▾", "Piso ▾", the sound
// settings) closes alike: one is open at a time; a press outside, Escape
// (wherever the focus is), a resize of the window and any dialog opening close
// it. Escape and a dialog give the focus back to the popup's button first, so
// nothing hidden with the popup keeps it and a dialog returns it there.

import { useEffect, useRef, useState, useSyncExternalStore, type RefObject } from "react";
import { appStore } from "../core/store";

// The popup open now, so that opening another closes it; watchers are told when it changes.
let closeOpenPopup: (() => void) | null = null;
const watchers = new Set<() => void>();

function setOpenPopup(close: (() => void) | null): void {
  closeOpenPopup = close;
  for (const watcher of watchers) watcher();
}

function watchOpenPopup(watcher: () => void): () => void {
  watchers.add(watcher);
  return () => watchers.delete(watcher);
}

/** Whether a popup of the bar is open. */
export function useBarPopupOpen(): boolean {
  return useSyncExternalStore(watchOpenPopup, () => closeOpenPopup !== null);
}

/**
 * A tooltip of the bar, dropped while one of its popups is open: tooltips are
 * drawn over whatever lies under the pointer (natively so in the desktop
 * window), and under the bar's buttons that is the open popup.
 */
export function useBarTooltip(text: string | null | undefined): string | undefined {
  return useBarPopupOpen() ? undefined : (text ?? undefined);
}

export interface BarPopup {
  open: boolean;
  button: RefObject<HTMLButtonElement | null>;
  popup: RefObject<HTMLDivElement | null>;
  /** The button's press: opens the popup, or closes it. */
  toggle(): void;
  /** Opens it (from the keyboard, say); nothing when it is open. */
  show(): void;
  /** Closes it; with `refocus` the focus goes back to its button first. */
  close(refocus: boolean): void;
}

export function useBarPopup(): BarPopup {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const popup = useRef<HTMLDivElement>(null);

  const close = (refocus: boolean) => {
    // The button takes the focus first, so nothing hidden with the popup keeps it.
    if (refocus) button.current?.focus();
    setOpen(false);
  };

  useEffect(() => {
    if (!open) return;
    const shut = () => setOpen(false);
    const shutGivingFocusBack = () => {
      button.current?.focus();
      setOpen(false);
    };
    closeOpenPopup?.();
    setOpenPopup(shut);

    const onPress = (event: PointerEvent) => {
      const target = event.target;
      if (!(target instanceof Node)) return;
      if (button.current?.contains(target) || popup.current?.contains(target)) return;
      shut();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      // The popup takes this Escape: it must not also clear the selection or leave the floor view.
      event.preventDefault();
      event.stopPropagation();
      shutGivingFocusBack();
    };
    const onResize = () => {
      if (popup.current?.contains(document.activeElement)) shutGivingFocusBack();
      else shut();
    };
    // Before the dialog is drawn: it takes the button as the place to give the focus back to.
    const stopWatchingDialogs = appStore.subscribe((state, before) => {
      if (state.dialog !== null && state.dialog !== before.dialog) shutGivingFocusBack();
    });
    // Capture: a press on the canvas or in a panel that stops its own events still closes
    // the popup, and Escape reaches it before anything else on the page.
    window.addEventListener("pointerdown", onPress, true);
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("resize", onResize);
    return () => {
      window.removeEventListener("pointerdown", onPress, true);
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("resize", onResize);
      stopWatchingDialogs();
      if (closeOpenPopup === shut) setOpenPopup(null);
    };
  }, [open]);

  return {
    open,
    button,
    popup,
    toggle: () => setOpen(!open),
    show: () => setOpen(true),
    close,
  };
}
