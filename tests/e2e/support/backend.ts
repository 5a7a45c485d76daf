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
 * gives a backend 1.5 s before it runs the simulator for good; on a loaded
 * machine the first frames (shader compilation in software) can hold the
 * script thread past that, so a page that fell back is loaded again.
 */
export async function openLinkedPage(query: string, options: OpenPageOptions = {}): Promise<OpenedPage> {
  const opened = await openPage(query, options);
  for (let attempt = 1; ; attempt++) {
    const source = await opened.page
      .waitForSelector('[data-source="server"], [data-source="sim"]', { timeout: 30_000 })
      .then((chip) => chip.getAttribute("data-source"));
    if (source === "server") return opened;
    if (attempt === 5) throw new Error("the page never linked to the test backend: it ran the simulator five times");
    await opened.page.reload({ waitUntil: "load" });
  }
}
