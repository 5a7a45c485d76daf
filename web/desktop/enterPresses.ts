import type { KeyboardEvent } from "react";

/**
 * A field's Enter handler inside the setup form: Enter presses the field's own
 * button (`press`, or nothing while that button is disabled) instead of
 * submitting the whole form.
 */
export function enterPresses(press: (() => void) | null) {
  return (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    press?.();
  };
}
