/** Inputs that take typed text or choices; buttons, boxes and sliders are not typed into. */
const typingFields =
  'textarea, select, [contenteditable]:not([contenteditable="false"]), input:not([type="button"], [type="submit"], [type="reset"], [type="checkbox"], [type="radio"], [type="range"], [type="color"], [type="file"], [type="image"])';
const openMenus = '[role="menu"], [role="menubar"], [role="listbox"], [aria-expanded="true"]';

/** Whether the user is typing into, choosing in, or finding a way through what has the focus. */
export function isTypingPlace(element: Element | null): boolean {
  return element !== null && (element.matches(typingFields) || element.closest(openMenus) !== null);
}

export interface InputActivity {
  typingFocus(): boolean;
  /** Time since the latest key press in a typing place, in ms (Infinity when there was none). */
  sinceKeyMs(now: number): number;
  dispose(): void;
}

/**
 * Follows the page's focus and key presses and tells `onChange` of each.
 * Key presses are seen before anything else on the page handles them; only
 * those in a typing place count as typing: a shortcut key's effect is the
 * building itself (a floor's glide, say), which must not slow down.
 */
export function watchInput(target: Window, now: () => number, onChange: () => void): InputActivity {
  let lastKeyAt = Number.NEGATIVE_INFINITY;
  const onKey = (event: KeyboardEvent) => {
    if (!(event.target instanceof Element) || !isTypingPlace(event.target)) return;
    lastKeyAt = now();
    onChange();
  };
  target.addEventListener("keydown", onKey, true);
  target.addEventListener("focusin", onChange, true);
  target.addEventListener("focusout", onChange, true);
  return {
    typingFocus: () => isTypingPlace(target.document.activeElement),
    sinceKeyMs: (at) => at - lastKeyAt,
    dispose() {
      target.removeEventListener("keydown", onKey, true);
      target.removeEventListener("focusin", onChange, true);
      target.removeEventListener("focusout", onChange, true);
    },
  };
}
