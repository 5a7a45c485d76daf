import { readFileSync } from "node:fs";
import path from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  downloadFailureCodes,
  downloadNotice,
  listenForDownloads,
  readDownloadOutcome,
  type DownloadOutcome,
} from "./downloads";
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

const folder = "/home/ana/Descargas";

describe("what the page says of a download", () => {
  it.each([
    [{ path: `${folder}/niral-reporte-2026-12-14.md` }, `Guardado en ${folder}/niral-reporte-2026-12-14.md`],
    [
      { code: "read-only-folder", folder, error: "cannot create …: Permission denied" },
      `No se pudo guardar la descarga: no se puede escribir en la carpeta de descargas (${folder}).`,
    ],
    [
      { code: "missing-folder", folder, error: "the download folder … is missing and cannot be made: Not a directory" },
      `No se pudo guardar la descarga: la carpeta de descargas (${folder}) no existe y no se puede crear.`,
    ],
    [
      { code: "unusable-name", folder, error: "cannot create …: File name too long" },
      `No se pudo guardar la descarga: la carpeta de descargas (${folder}) no admite ese nombre de archivo.`,
    ],
    [{ code: "failed", folder, error: "Load request cancelled" }, "No se pudo guardar la descarga en la carpeta de descargas. Comprueba que queda espacio libre y que se puede escribir en ella."],
    // The engine's English words never reach the user, whatever the shell sends.
    [{ error: "Load request cancelled" }, "No se pudo guardar la descarga en la carpeta de descargas. Comprueba que queda espacio libre y que se puede escribir en ella."],
    [{ code: "disk-on-fire", error: "Load request cancelled" }, "No se pudo guardar la descarga en la carpeta de descargas. Comprueba que queda espacio libre y que se puede escribir en ella."],
    [{ code: "missing-folder" }, "No se pudo guardar la descarga: la carpeta de descargas no existe y no se puede crear."],
  ])("the shell's %j reads %j", (payload, said) => {
    const outcome = readDownloadOutcome(payload);
    expect(outcome).not.toBeNull();
    expect(downloadNotice(outcome!)).toBe(said);
  });

  it("ignores what is not an outcome", () => {
    for (const payload of [null, "Guardado", 3, {}, { path: "" }, { folder }]) {
      expect(readDownloadOutcome(payload), JSON.stringify(payload)).toBeNull();
    }
  });

  it("knows exactly the causes the shell names", () => {
    const header = readFileSync(path.resolve(import.meta.dirname, "../../platform/download_path.h"), "utf8");
    const named = [...header.matchAll(/inline constexpr std::string_view k\w+ = "([^"]+)";/g)].map(([, code]) => code);
    expect(named.length).toBeGreaterThan(0);
    expect([...named].sort()).toEqual([...downloadFailureCodes].sort());
  });
});
