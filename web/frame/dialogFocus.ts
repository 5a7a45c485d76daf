import { useEffect, useRef, useState, type RefObject } from "react";

const focusableSelector = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type='hidden'])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[contenteditable='true']",
  "[tabindex]:not([tabindex='-1'])",
].join(",");

/** The elements of `box` that Tab reaches, in document order. */
export function tabStops(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(focusableSelector)].filter(
    (element) => !element.closest("[inert], [hidden]") && element.getClientRects().length > 0,
  );
}

/**
 * Focus for a modal dialog box: the box takes the focus when it opens and when
 * another view replaces its own (unless the view already put it in one of its
 * fields), Tab and Shift+Tab go round
 * inside it, and when it closes the focus goes back to the element that had
 * it before, when that element is still on the page.
 */
export function useDialogFocus(box: RefObject<HTMLElement | null>, viewKey: string): void {
  // Read while the dialog is first drawn: by the time effects run, a view's
  // field may already have taken the focus for itself.
  const [opener] = useState(() => (document.activeElement instanceof HTMLElement ? document.activeElement : null));
  const open = useRef(false);
  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
      // After the commit: a development remount of the same box does not count as closing.
      queueMicrotask(() => {
        if (!open.current && opener?.isConnected) opener.focus();
      });
    };
  }, [opener]);

  useEffect(() => {
    const element = box.current;
    if (element && !element.contains(document.activeElement)) element.focus();
  }, [box, viewKey]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const element = box.current;
      if (event.key !== "Tab" || !element) return;
      const stops = tabStops(element);
      const active = document.activeElement;
      if (stops.length === 0) {
        event.preventDefault();
        element.focus();
        return;
      }
      const first = stops[0]!;
      const last = stops[stops.length - 1]!;
      const inside = active instanceof Node && element.contains(active);
      if (!inside || (event.shiftKey && (active === first || active === element)) || (!event.shiftKey && active === last)) {
        event.preventDefault();
        (event.shiftKey ? last : first).focus();
      }
    };
    // Capture, so the box keeps the focus even where a view stops the key's travel.
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [box]);
}
