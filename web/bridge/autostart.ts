// Start at login, held by the shell; the page keeps no copy of it.
import { desktopShell } from "./shell";

/** Whether the program starts at login; null outside the shell or when the shell cannot tell. */
export async function readAutostart(): Promise<boolean | null> {
  const shell = desktopShell();
  if (!shell) return null;
  try {
    const enabled = await shell.invoke<unknown>("plugin:autostart|is_enabled");
    return typeof enabled === "boolean" ? enabled : null;
  } catch {
    return null;
  }
}

/** Switches start at login and reads it back; null when either step fails. */
export async function switchAutostart(on: boolean): Promise<boolean | null> {
  const shell = desktopShell();
  if (!shell) return null;
  try {
    await shell.invoke(on ? "plugin:autostart|enable" : "plugin:autostart|disable");
  } catch {
    return null;
  }
  return readAutostart();
}
