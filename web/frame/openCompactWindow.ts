import { desktopShell, type DesktopShell } from "../bridge/shell";

const compactLabel = "compacto";
const compactPage = "/?compact";
const mainLabel = "main";

/** Restores a window of the shell from minimised, then gives it the focus. */
async function bringForward(shell: DesktopShell, label: string): Promise<void> {
  await shell.call("plugin:window|unminimize", { label });
  await shell.call("plugin:window|set_focus", { label });
}

/**
 * Opens the always-on-top compact window, or brings it forward when it is
 * open. Callers neither wait nor look at the outcome: a refused or failed
 * call leaves everything as it was.
 */
export function openCompactWindow(): void {
  const shell = desktopShell();
  if (!shell) {
    window.open(compactPage, "calvorna-compacto", "popup,width=380,height=640");
    return;
  }
  void (async () => {
    try {
      const labels = await shell.call("plugin:window|get_all_windows");
      if (labels.includes(compactLabel)) {
        await bringForward(shell, compactLabel);
        return;
      }
      await shell.call("plugin:webview|create_webview_window", {
        options: {
          label: compactLabel,
          url: compactPage,
          title: "NIRAL · compacto",
          width: 380,
          height: 640,
          minWidth: 300,
          minHeight: 320,
          alwaysOnTop: true,
          resizable: true,
        },
      });
    } catch {
      // Refused by the window's permission set or failed in the shell: nothing to show the user.
    }
  })();
}

/**
 * The compact view's way back to the full building. Inside the shell the main
 * window is always there: it is brought forward, instead of a second full page
 * with its own link and simulator. Returns false outside the shell, where the
 * link's own target (a named browser window) does the work.
 */
export function raiseMainWindow(): boolean {
  const shell = desktopShell();
  if (!shell) return false;
  bringForward(shell, mainLabel).catch(() => {
    // Refused or failed: the compact window simply stays in front.
  });
  return true;
}
