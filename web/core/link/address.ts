// Where the local backend listens. Inside the desktop shell the page is served
// by the shell's own asset scheme and the shell starts the backend on 4317;
// opened in an ordinary browser (the development server, a local web server)
// the page looks for a backend on 4000.

export const shellBackendPort = 4317;
export const browserBackendPort = 4000;

/** How long the page waits for a first connection before the simulator takes over. */
export const simulatorFallbackMs = 1500;

export function backendUrlFor(insideDesktopShell: boolean): string {
  return `http://127.0.0.1:${insideDesktopShell ? shellBackendPort : browserBackendPort}`;
}

/** Pages served over http(s) or from a file are outside the shell; the shell serves them from its own scheme. */
export function isDesktopShellOrigin(protocol: string | undefined): boolean {
  return protocol !== undefined && !["http:", "https:", "file:"].includes(protocol);
}

/** Fixed when the page loads. */
export const backendUrl = backendUrlFor(isDesktopShellOrigin(globalThis.location?.protocol));
