// Inside the shell a download is saved by the shell (in the user's download
// folder, never over another file), which then tells the page where it went.

import { desktopShell } from "./shell";

export type DownloadOutcome = { saved: true; path: string } | { saved: false; error: string };

function readOutcome(payload: unknown): DownloadOutcome | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { path, error } = payload as Record<string, unknown>;
  if (typeof path === "string" && path !== "") return { saved: true, path };
  if (typeof error === "string") return { saved: false, error };
  return null;
}

/** Hears what became of each download; nothing to hear outside the shell. Returns the way to stop. */
export function listenForDownloads(heard: (outcome: DownloadOutcome) => void): () => void {
  const shell = desktopShell();
  if (!shell) return () => {};
  return shell.listen("download", ({ payload }) => {
    const outcome = readOutcome(payload);
    if (!outcome) return;
    // The shell's reason is the toolkit's own, in English: it goes to the console, the user reads Spanish.
    if (!outcome.saved) console.warn(`NIRAL: a download was not saved (${outcome.error})`);
    heard(outcome);
  });
}

/** What the page tells the user of a download. */
export function downloadNotice(outcome: DownloadOutcome): string {
  return outcome.saved
    ? `Guardado en ${outcome.path}`
    : "No se pudo guardar la descarga en la carpeta de descargas. Comprueba que queda espacio libre y que se puede escribir en ella.";
}
