import type { Snapshot } from "../../../web/core/events";
import { TestBackend, type TestBackendOptions } from "../../backend/testBackend";
import { openPage, type OpenedPage, type OpenPageOptions } from "./browser";

/** The port a page served outside the desktop shell links to. */
export const pageBackendPort = 4000;

/**
 * Starts the socket.io test backend where the page looks for it. A port
 * already taken fails the test with a message that says so.
 */
export async function startPageBackend(snapshot: Snapshot, options: TestBackendOptions = {}): Promise<TestBackend> {
  try {
    return await TestBackend.start({ ...options, snapshot, port: pageBackendPort });
  } catch (error) {
    throw new Error(`cannot start the test backend on 127.0.0.1:${pageBackendPort}: ${(error as Error).message}`);
  }
}

/**
 * Opens the page and waits until it is linked to the test backend. The page
 * gives a backend 1.5 s before it runs the simulator for good, and on a
 * loaded machine its first frames (shader compilation in software) can hold
 * the script thread past that. So the page's timers stand still until it has
 * linked: its fallback cannot fire first. Then its clock follows real time
 * again, unless the test asked for the fake clock.
 */
export async function openLinkedPage(query: string, options: OpenPageOptions = {}): Promise<OpenedPage> {
  const opened = await openPage(query, { ...options, holdTimers: !options.fakeClock });
  const source = await opened.page
    .waitForSelector('[data-source="server"], [data-source="sim"]', { timeout: 60_000 })
    .then((chip) => chip.getAttribute("data-source"));
  if (source !== "server") throw new Error(`the page did not link to the test backend: its source is ${source}`);
  if (!options.fakeClock) await opened.page.clock.resume();
  return opened;
}
