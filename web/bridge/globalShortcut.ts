import { desktopShell, type DesktopShell } from "./shell";

export const globalShortcut = "CommandOrControl+Alt+E";

interface ShortcutEvent {
  state?: unknown;
}

/** Restores, shows and focuses the page's own window, each step after the one before. */
function bringToFront(shell: DesktopShell): void {
  const window = { label: shell.label };
  shell
    .invoke("plugin:window|unminimize", window)
    .then(() => shell.invoke("plugin:window|show", window))
    .then(() => shell.invoke("plugin:window|set_focus", window))
    .catch(() => undefined);
}

/**
 * Registers the system-wide shortcut that brings the building to the front,
 * once per shell: a reloaded page finds it registered and leaves it alone.
 */
export async function registerGlobalShortcut(shell: DesktopShell | null = desktopShell()): Promise<void> {
  if (!shell) return;
  try {
    if ((await shell.invoke<boolean>("plugin:global-shortcut|is_registered", { shortcut: globalShortcut })) === true) return;
    await shell.invoke("plugin:global-shortcut|register", {
      shortcuts: [globalShortcut],
      handler: (event: ShortcutEvent) => {
        if (event?.state === "Pressed") bringToFront(shell);
      },
    });
  } catch (error) {
    console.warn("[atajo global]", error);
  }
}
