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

/** The elements of `box` that Tab reaches, in document order; those taken out of the order (tabindex −1) are not. */
export function tabStops(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(focusableSelector)].filter(
    (element) => element.tabIndex >= 0 && !element.closest("[inert], [hidden]") && element.getClientRects().length > 0,
  );
}

/**
 * The stop Tab (or Shift+Tab, `back`) goes to from `active`, going round at
 * either end. From an element that is no stop (the box itself, a list that
 * scrolls) it is the next stop after it in document order.
 */
export function nextTabStop(stops: readonly HTMLElement[], active: Element | null, back: boolean): HTMLElement {
  const count = stops.length;
  const at = active instanceof HTMLElement ? stops.indexOf(active) : -1;
  if (at >= 0) return stops[(at + (back ? count - 1 : 1)) % count]!;
  if (active instanceof Node) {
    const follows = (stop: HTMLElement) => Boolean(active.compareDocumentPosition(stop) & Node.DOCUMENT_POSITION_FOLLOWING);
    const after = stops.findIndex(follows);
    if (back) return after > 0 ? stops[after - 1]! : stops[count - 1]!;
    if (after >= 0) return stops[after]!;
  }
  return back ? stops[count - 1]! : stops[0]!;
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
      // The box moves the focus itself: what the browser would reach next
      // (a list that scrolls, the page after the box) is not always a stop.
      event.preventDefault();
      const stops = tabStops(element);
      const active = document.activeElement;
      if (stops.length === 0) {
        element.focus();
        return;
      }
      const inside = active instanceof Node && element.contains(active);
      nextTabStop(stops, inside ? active : null, event.shiftKey).focus();
    };
    // Capture, so the box keeps the focus even where a view stops the key's travel.
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [box]);
}
