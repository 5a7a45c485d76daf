// Where the local backend listens: inside the desktop shell, which starts the
// backend on 4317; opened in an ordinary browser (the development server, a
// local web server) the page looks for a backend on 4000.

import { insideDesktopShell } from "../../bridge/shell";

export const shellBackendPort = 4317;
export const browserBackendPort = 4000;

/** How long the page waits for a first connection before the simulator takes over. */
export const simulatorFallbackMs = 1500;

export function backendUrlFor(inShell: boolean): string {
  return `http://127.0.0.1:${inShell ? shellBackendPort : browserBackendPort}`;
}

/** Fixed when the page loads; the shell's bridge is in place before any page script runs. */
export const backendUrl = backendUrlFor(insideDesktopShell());
