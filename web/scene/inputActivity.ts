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
  /** Time since the user's latest action other than typing (a pointer, the wheel, a key outside a field), in ms (Infinity when there was none). */
  sinceActionMs(now: number): number;
  dispose(): void;
}

const pointerActions = ["pointerdown", "pointermove", "wheel"] as const;

/**
 * Follows the page's focus, key presses and pointer and tells `onChange` of
 * each change that can matter to the pace: the focus moving, a key typed,
 * and the first action after `actionQuietMs` without one. Key presses are
 * seen before anything else on the page handles them; only those in a typing
 * place count as typing: a shortcut key's effect is the building itself (a
 * floor's glide, say), which must not slow down, so it counts as an action.
 */
export function watchInput(target: Window, now: () => number, onChange: () => void, actionQuietMs: number): InputActivity {
  let lastKeyAt = Number.NEGATIVE_INFINITY;
  let lastActionAt = Number.NEGATIVE_INFINITY;
  const onAction = () => {
    const at = now();
    const afterQuiet = at - lastActionAt >= actionQuietMs;
    lastActionAt = at;
    if (afterQuiet) onChange();
  };
  const onKey = (event: KeyboardEvent) => {
    if (!(event.target instanceof Element) || !isTypingPlace(event.target)) {
      onAction();
      return;
    }
    lastKeyAt = now();
    onChange();
  };
  const passive = { capture: true, passive: true } as const;
  target.addEventListener("keydown", onKey, true);
  target.addEventListener("focusin", onChange, true);
  target.addEventListener("focusout", onChange, true);
  for (const type of pointerActions) target.addEventListener(type, onAction, passive);
  return {
    typingFocus: () => isTypingPlace(target.document.activeElement),
    sinceKeyMs: (at) => at - lastKeyAt,
    sinceActionMs: (at) => at - lastActionAt,
    dispose() {
      target.removeEventListener("keydown", onKey, true);
      target.removeEventListener("focusin", onChange, true);
      target.removeEventListener("focusout", onChange, true);
      for (const type of pointerActions) target.removeEventListener(type, onAction, passive);
    },
  };
}
