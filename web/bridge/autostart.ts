// Start at login, held by the shell; the page keeps no copy of it.
import { desktopShell } from "./shell";

/** What the box shows: whether this program will start at login (null when unknown), and what failed. */
export interface AutostartState {
  enabled: boolean | null;
  /** A read or a switch the shell could not do; null when all went well. */
  failure: "read" | "write" | null;
}

/** Whether the program starts at login, as the shell reads its entry; unknown outside the shell. */
export async function readAutostart(): Promise<AutostartState> {
  const shell = desktopShell();
  if (!shell) return { enabled: null, failure: null };
  try {
    return { enabled: await shell.call("plugin:autostart|is_enabled"), failure: null };
  } catch (error) {
    console.warn("NIRAL: start at login could not be read", error);
  }
  return { enabled: null, failure: "read" };
}

/** Switches start at login and reads it back, so the box shows what holds now even after a failed switch. */
export async function switchAutostart(on: boolean): Promise<AutostartState> {
  const shell = desktopShell();
  if (!shell) return { enabled: null, failure: null };
  try {
    await shell.call(on ? "plugin:autostart|enable" : "plugin:autostart|disable");
  } catch (error) {
    console.warn("NIRAL: start at login could not be switched", error);
    const now = await readAutostart();
    return { enabled: now.enabled, failure: "write" };
  }
  return readAutostart();
}
