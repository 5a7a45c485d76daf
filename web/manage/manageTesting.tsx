// Test helpers of the management dialogs: a recording backend whose queries
// the test answers by hand, a real socket.io backend linked to the page's
// store, and small ways to read and drive a mounted dialog.

import { act } from "react";
import { afterEach, beforeEach } from "vitest";
import { recordHandlers } from "../../tests/backend/recorder";
import { TestBackend, type TestBackendOptions } from "../../tests/backend/testBackend";
import { settle, until } from "../../tests/backend/until";
import type { DialogRequest } from "../core/dialogs";
import { connectBackend, setBackend, type BackendConnection, type QueryName, type QuerySet } from "../core/link";
import { recordingCommands } from "../core/link/testing";
import { queryNames } from "../core/link/queryTable";
import { initialStoreData } from "../core/state";
import { appStore } from "../core/store";
import { DialogHost } from "../frame/DialogHost";
import { mount, run, type Mounted } from "../frame/testing";

// Typing and choosing as a user does, shared with the dialogs' other tests.
export { choose, typeInto } from "../frame/fieldTesting";

export const quietSound = { enabled: false, volume: 0.5, ambient: true };

/** What a test left mounted and linked; released after each test. */
export interface HeldByTest {
  view?: Mounted;
  closeBackend?: () => Promise<void>;
}

/**
 * For a test file: a fresh store before each test, and after it the dialog
 * unmounted, the test backend closed and the page's backend unset, whatever
 * the test left behind.
 */
export function releasedAfterEach(): HeldByTest {
  const held: HeldByTest = {};
  beforeEach(resetStore);
  afterEach(async () => {
    held.view?.unmount();
    held.view = undefined;
    await held.closeBackend?.();
    held.closeBackend = undefined;
    setBackend(null);
  });
  return held;
}

export function resetStore(): void {
  appStore.setState({ ...initialStoreData(quietSound) });
}

export interface PendingQuery {
  name: QueryName;
  argument: unknown;
  answer(value: unknown): Promise<void>;
}

/** A backend that records commands and holds every query until the test answers it. */
export function recordingBackend() {
  const { commands: commandSet, calls: commands } = recordingCommands();
  const queries: PendingQuery[] = [];
  const querySet = Object.fromEntries(
    queryNames.map((name) => [
      name,
      (argument: unknown) =>
        new Promise((resolve) => {
          queries.push({
            name,
            argument,
            answer: async (value) => {
              await act(async () => resolve(value));
            },
          });
        }),
    ]),
  ) as unknown as QuerySet;
  setBackend(commandSet, querySet);
  return { commands, queries };
}

/** A real socket.io backend, with the page's store fed by the link as the main view feeds it. */
export async function linkedBackend(options: TestBackendOptions): Promise<{ backend: TestBackend; close(): Promise<void> }> {
  const backend = await TestBackend.start(options);
  const seen = recordHandlers((event) => act(() => appStore.getState().applyEvent(event)));
  const link: BackendConnection = connectBackend(seen.handlers, false, backend.url);
  await until(() => seen.events.length > 0, "the snapshot");
  return {
    backend,
    async close() {
      link.close();
      await backend.close();
    },
  };
}

/** Mounts the dialog host with one request open. */
export function openDialog(request: DialogRequest): Mounted {
  const view = mount(<DialogHost />);
  run(() => appStore.getState().openDialog(request));
  return view;
}

export const dialogBox = () => document.querySelector<HTMLElement>('[role="dialog"]');

export function buttonNamed(label: string, within: ParentNode = document): HTMLButtonElement | null {
  return [...within.querySelectorAll("button")].find((b) => b.textContent === label) ?? null;
}

/** The text of every cell, row by row. */
export function tableRows(table: Element | null, part: "thead" | "tbody" | "tfoot" = "tbody"): string[][] {
  if (!table) return [];
  return [...table.querySelectorAll(`${part} tr`)].map((row) => [...row.children].map((cell) => cell.textContent ?? ""));
}

/** Lets real I/O run inside act until `check` holds, so React has drawn what arrived. */
export async function waitFor(check: () => boolean, what: string, limitMs = 15_000): Promise<void> {
  const deadline = Date.now() + limitMs;
  for (;;) {
    await act(async () => {
      await settle(10);
    });
    if (check()) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
  }
}
