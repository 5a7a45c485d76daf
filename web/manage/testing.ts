// Shared set-up of the management dialogs' component tests: a backend that
// records every command and answers queries as a test says, and ways to type
// and choose in the dialogs' fields as a user does.

import { act } from "react";
import { setBackend, type QuerySet } from "../core/link";
import { recordingCommands, type CommandCall } from "../core/link/testing";
import { run } from "../frame/testing";

export type Call = CommandCall;

/** Installs a backend that takes every command into the returned list; queries go to `queries` or answer nothing. */
export function recordingBackend(queries: Partial<QuerySet> = {}): Call[] {
  const { commands, calls } = recordingCommands();
  setBackend(commands, queries as QuerySet);
  return calls;
}

/** A promise the test settles when it likes. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

// Typing and choosing as a user does, as every component test of the page does.
export { choose, typeInto } from "../frame/fieldTesting";

export function tick(element: HTMLInputElement | null): void {
  if (!element) throw new Error("no box to tick");
  run(() => element.click());
}

/** The field (label element) whose label text starts with `label`. */
export function field(root: ParentNode, label: string): HTMLElement {
  const found = [...root.querySelectorAll<HTMLElement>(".field")].find((f) =>
    f.querySelector(".field-label")?.textContent?.startsWith(label),
  );
  if (!found) throw new Error(`no field "${label}"`);
  return found;
}

export function buttonNamed(root: ParentNode, text: string): HTMLButtonElement {
  const found = [...root.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent === text);
  if (!found) throw new Error(`no button "${text}"`);
  return found;
}

/** Lets settled promises hand on their answers (and React draw them). */
export async function flush(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });
}
