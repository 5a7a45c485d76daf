import { afterEach, describe, expect, it, vi } from "vitest";
import { downloadNotice, listenForDownloads, type DownloadOutcome } from "./downloads";
import { shellGlobalName } from "./shell";

type Listener = (event: { payload: unknown }) => void;

function shellThatTells(): (payload: unknown) => void {
  let listener: Listener = () => undefined;
  (globalThis as Record<string, unknown>)[shellGlobalName] = {
    label: "main",
    invoke: async () => null,
    listen: (_event: string, handler: Listener) => {
      listener = handler;
      return () => undefined;
    },
  };
  return (payload) => listener({ payload });
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>)[shellGlobalName];
  vi.restoreAllMocks();
});

describe("what the user reads of a download", () => {
  it("names the file a saved download went to, and says a failed one in Spanish, keeping the shell's reason for the console", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const tell = shellThatTells();
    const notices: string[] = [];
    listenForDownloads((outcome: DownloadOutcome) => notices.push(downloadNotice(outcome)));
    tell({ path: "/home/ana/Descargas/niral-reporte-2026-12-13.md" });
    tell({ error: "Error opening file “/home/ana/Descargas/x.md”: Permission denied" });
    tell({ nothing: true });
    expect(notices).toEqual([
      "Guardado en /home/ana/Descargas/niral-reporte-2026-12-13.md",
      "No se pudo guardar la descarga en la carpeta de descargas. Comprueba que queda espacio libre y que se puede escribir en ella.",
    ]);
    expect(warn).toHaveBeenCalledWith(expect.stringContaining("Permission denied"));
  });
});
