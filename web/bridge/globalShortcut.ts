import { desktopShell, type DesktopShell } from "./shell";

export const globalShortcut = "CommandOrControl+Alt+E";

/** Restores, shows and focuses the page's own window, each step after the one before. */
function bringToFront(shell: DesktopShell): void {
  const window = { label: shell.label };
  shell
    .call("plugin:window|unminimize", window)
    .then(() => shell.call("plugin:window|show", window))
    .then(() => shell.call("plugin:window|set_focus", window))
    .catch(() => undefined);
}

/**
 * Registers the system-wide shortcut that brings the building to the front,
 * once per shell: a reloaded page finds it registered and leaves it alone.
 */
export async function registerGlobalShortcut(shell: DesktopShell | null = desktopShell()): Promise<void> {
  if (!shell) return;
  try {
    if (await shell.call("plugin:global-shortcut|is_registered", { shortcut: globalShortcut })) return;
    await shell.call("plugin:global-shortcut|register", {
      shortcuts: [globalShortcut],
      handler: (event) => {
        if (event?.state === "Pressed") bringToFront(shell);
      },
    });
  } catch (error) {
    console.warn("[atajo global]", error);
  }
}
