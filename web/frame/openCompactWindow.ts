import { desktopShell } from "../desktop/shell";

const compactLabel = "compacto";
const compactPage = "/?compact";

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
      const labels = await shell.invoke<string[]>("plugin:window|get_all_windows");
      if (Array.isArray(labels) && labels.includes(compactLabel)) {
        await shell.invoke("plugin:window|unminimize", { label: compactLabel });
        await shell.invoke("plugin:window|set_focus", { label: compactLabel });
        return;
      }
      await shell.invoke("plugin:webview|create_webview_window", {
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
