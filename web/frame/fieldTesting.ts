// Typing into fields and choosing in selects for component tests (jsdom):
// the value goes through the element's own setter, so React sees the change.
import { act } from "react";

function setValue(element: HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement, value: string): void {
  const prototype = Object.getPrototypeOf(element) as object;
  Object.getOwnPropertyDescriptor(prototype, "value")!.set!.call(element, value);
}

export function typeInto(element: Element | null, text: string): void {
  if (!(element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement)) {
    throw new Error("nothing to type into");
  }
  act(() => {
    setValue(element, text);
    element.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

/** Chooses in a select as a user does: the focus comes to it first. */
export function choose(element: Element | null, value: string): void {
  if (!(element instanceof HTMLSelectElement)) throw new Error("no select to choose in");
  act(() => element.focus());
  if (![...element.options].some((option) => option.value === value)) {
    throw new Error(`the select "${element.getAttribute("aria-label")}" offers no option ${JSON.stringify(value)}`);
  }
  act(() => {
    setValue(element, value);
    element.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

/** The texts of a select's options, in order. */
export function optionTexts(element: Element | null): string[] {
  if (!(element instanceof HTMLSelectElement)) throw new Error("no select");
  return [...element.options].map((option) => option.text);
}
