import type { Snapshot } from "../../../web/core/events";
import { TestBackend, type TestBackendOptions } from "../../backend/testBackend";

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
