// Inside the shell a download is saved by the shell (in the user's download
// folder, never over another file), which then tells the page where it went,
// or why it could not be saved.

import { desktopShell } from "./shell";

/** Why the shell could not save a download, as it names the cause (the shell holds the same list). */
export const downloadFailureCodes = ["read-only-folder", "missing-folder", "unusable-name", "failed"] as const;

export type DownloadFailureCode = (typeof downloadFailureCodes)[number];

export type DownloadOutcome =
  | { saved: true; path: string }
  | { saved: false; cause: DownloadFailureCode; folder: string; detail: string };

function isDownloadFailureCode(code: unknown): code is DownloadFailureCode {
  return typeof code === "string" && (downloadFailureCodes as readonly string[]).includes(code);
}

/** What the shell said of a download, or null when it is not a word of its. */
export function readDownloadOutcome(payload: unknown): DownloadOutcome | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { path, code, folder, error } = payload as Record<string, unknown>;
  if (typeof path === "string" && path !== "") return { saved: true, path };
  if (code === undefined && error === undefined) return null;
  return {
    saved: false,
    // A cause this page does not know yet reads as the general one.
    cause: isDownloadFailureCode(code) ? code : "failed",
    folder: typeof folder === "string" ? folder : "",
    detail: typeof error === "string" ? error : "",
  };
}

/** Hears what became of each download; nothing to hear outside the shell. Returns the way to stop. */
export function listenForDownloads(heard: (outcome: DownloadOutcome) => void): () => void {
  const shell = desktopShell();
  if (!shell) return () => {};
  return shell.listen("download", ({ payload }) => {
    const outcome = readDownloadOutcome(payload);
    if (!outcome) return;
    // The shell's detail is in English: it goes to the console, the user reads Spanish.
    if (!outcome.saved) console.warn(`NIRAL: a download was not saved (${outcome.detail})`);
    heard(outcome);
  });
}

/** What the page tells the user of a download: where it went, or why it could not be saved, in Spanish. */
export function downloadNotice(outcome: DownloadOutcome): string {
  if (outcome.saved) return `Guardado en ${outcome.path}`;
  const folder = outcome.folder === "" ? "la carpeta de descargas" : `la carpeta de descargas (${outcome.folder})`;
  switch (outcome.cause) {
    case "read-only-folder":
      return `No se pudo guardar la descarga: no se puede escribir en ${folder}.`;
    case "missing-folder":
      return `No se pudo guardar la descarga: ${folder} no existe y no se puede crear.`;
    case "unusable-name":
      return `No se pudo guardar la descarga: ${folder} no admite ese nombre de archivo.`;
    case "failed":
      return "No se pudo guardar la descarga en la carpeta de descargas. Comprueba que queda espacio libre y que se puede escribir en ella.";
  }
}
