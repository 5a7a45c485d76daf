import { readFileSync } from "node:fs";
import path from "node:path";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TestBackend, type Reply } from "../../tests/backend/testBackend";
import { until } from "../../tests/backend/until";
import { connectBackend, type BackendConnection } from "../core/link";
import { appStore } from "../core/store";
import { mount, press, run, type Mounted } from "../frame/testing";
import { registerGlobalShortcut } from "../bridge/globalShortcut";
import { shellGlobalName, type ShellBridge } from "../bridge/shell";
import { UpdateButton } from "./UpdateButton";
import { setUpdateChecks, updateChecksEnabled, updateChecksKey } from "../bridge/updatePreference";
import {
  checkForUpdate,
  installUpdate,
  pageInstallSteps,
  updateFailureCodes,
  updateFailureText,
  type PendingUpdate,
  type UpdateFailureCode,
} from "./updates";

type Answer = unknown | ((args: Record<string, unknown> | undefined) => unknown);

/** A failure as the shell's bridge hands it over when it names its cause. */
function shellFailure(detail: string, code: string): Error {
  return Object.assign(new Error(detail), { code });
}

/** A desktop shell stand-in: records every call and answers from a table (an Error rejects). */
function fakeShell(answers: Record<string, Answer>) {
  const calls: Array<[string, Record<string, unknown> | undefined]> = [];
  const shell: ShellBridge = {
    label: "main",
    async invoke<T>(command: string, args?: Record<string, unknown>) {
      calls.push([command, args]);
      const answer = answers[command];
      const value = typeof answer === "function" ? (answer as (a: typeof args) => unknown)(args) : answer;
      if (value instanceof Error) throw value;
      return (await value) as T;
    },
    listen: () => () => undefined,
  };
  (globalThis as Record<string, unknown>)[shellGlobalName] = shell;
  return { shell, calls, names: () => calls.map(([name]) => name) };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const offer: PendingUpdate = { version: "0.2.2", body: "Mejoras", currentVersion: "0.2.1", date: null, rawJson: {}, rid: 7 };

beforeEach(() => localStorage.clear());
afterEach(() => {
  delete (globalThis as Record<string, unknown>)[shellGlobalName];
  vi.restoreAllMocks();
});

describe("update preference", () => {
  it.each([
    [null, true],
    ["si", true],
    ["no", false],
    ["No", true],
    ["", true],
  ])("stored %s → checks %s", (stored, on) => {
    if (stored !== null) localStorage.setItem(updateChecksKey, stored);
    expect(updateChecksEnabled()).toBe(on);
  });

  it("stores si and no", () => {
    setUpdateChecks(false);
    expect(localStorage.getItem(updateChecksKey)).toBe("no");
    setUpdateChecks(true);
    expect(localStorage.getItem(updateChecksKey)).toBe("si");
  });
});

describe("global shortcut", () => {
  it("does nothing outside the shell, and nothing twice inside it", async () => {
    await registerGlobalShortcut();
    const { names } = fakeShell({ "plugin:global-shortcut|is_registered": true });
    await registerGlobalShortcut();
    expect(names()).toEqual(["plugin:global-shortcut|is_registered"]);
  });

  it("registers once and on a press restores, shows and focuses its own window in that order", async () => {
    let handler: ((event: unknown) => void) | undefined;
    const { calls } = fakeShell({
      "plugin:global-shortcut|is_registered": false,
      "plugin:global-shortcut|register": (args: Record<string, unknown> | undefined) => {
        handler = args?.handler as typeof handler;
        return null;
      },
      "plugin:window|unminimize": null,
      "plugin:window|show": null,
      "plugin:window|set_focus": null,
    });
    await registerGlobalShortcut();
    expect(calls.map(([name, args]) => [name, name.endsWith("register") ? (args?.shortcuts as string[]) : args])).toEqual([
      ["plugin:global-shortcut|is_registered", { shortcut: "CommandOrControl+Alt+E" }],
      ["plugin:global-shortcut|register", ["CommandOrControl+Alt+E"]],
    ]);
    handler?.({ shortcut: "CommandOrControl+Alt+E", state: "Released" });
    await flush();
    expect(calls).toHaveLength(2);
    handler?.({ shortcut: "CommandOrControl+Alt+E", state: "Pressed" });
    await flush();
    expect(calls.slice(2)).toEqual([
      ["plugin:window|unminimize", { label: "main" }],
      ["plugin:window|show", { label: "main" }],
      ["plugin:window|set_focus", { label: "main" }],
    ]);
  });

  it("writes «[atajo global]» when the key is taken, and nothing else happens", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    fakeShell({
      "plugin:global-shortcut|is_registered": false,
      "plugin:global-shortcut|register": new Error("another program holds it"),
    });
    await expect(registerGlobalShortcut()).resolves.toBeUndefined();
    expect(warn.mock.calls.map((call) => call[0])).toEqual(["[atajo global]"]);
  });
});

describe("checking and installing", () => {
  it("gives null outside the shell and on a failed check, with «[actualizaciones]»", async () => {
    expect(await checkForUpdate()).toBeNull();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    fakeShell({ "plugin:updater|check": new Error("endpoint down") });
    expect(await checkForUpdate()).toBeNull();
    expect(warn.mock.calls[0][0]).toBe("[actualizaciones]");
  });

  it.each<[string, Record<string, unknown>, Array<number | null>]>([
    ["a known length", { contentLength: 1_000_000 }, [25, 50, 75, 100]],
    ["no length", {}, [null, null, null, null]],
  ])("reports progress for %s, then restarts", async (_name, started, percents) => {
    const { names } = fakeShell({
      "plugin:updater|download_and_install": (args: Record<string, unknown> | undefined) => {
        const send = args?.onEvent as (event: unknown) => void;
        send({ event: "Started", data: started });
        for (let i = 0; i < 4; i++) send({ event: "Progress", data: { chunkLength: 250_000 } });
        send({ event: "Finished" });
        return null;
      },
      "plugin:process|restart": null,
    });
    const seen: Array<number | null> = [];
    const went = await installUpdate(offer, (p) => seen.push(p), { backup: async () => true, goOnWithoutBackup: () => false });
    expect(went).toBe(true);
    expect(seen).toEqual(percents);
    expect(names()).toEqual(["plugin:updater|download_and_install", "plugin:process|restart"]);
  });

  it("starts nothing when the backup is not confirmed and the user says no; goes on when they say yes", async () => {
    const { names } = fakeShell({ "plugin:updater|download_and_install": null, "plugin:process|restart": null });
    const steps = (answer: boolean) => ({ backup: async () => false, goOnWithoutBackup: () => answer });
    expect(await installUpdate(offer, () => undefined, steps(false))).toBe(false);
    expect(names()).toEqual([]);
    expect(await installUpdate(offer, () => undefined, steps(true))).toBe(true);
    expect(names()).toEqual(["plugin:updater|download_and_install", "plugin:process|restart"]);
  });
});

describe("the backup acknowledgement", () => {
  let backend: TestBackend;
  let link: BackendConnection;
  let reply: Reply = { value: { ok: true } };
  afterEach(async () => {
    link.close();
    vi.useRealTimers();
    await backend.close();
  });

  it("is true only for a success within the command's 10 s", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    backend = await TestBackend.start({ replyToCommand: () => reply });
    const notices: string[] = [];
    let linked = false;
    link = connectBackend(
      { onEvent: () => undefined, onSource: (s) => (linked = s === "server"), onError: (t) => notices.push(t) },
      false,
      backend.url,
    );
    await until(() => linked, "the link");
    expect(await pageInstallSteps.backup()).toBe(true);
    expect(backend.commands[0]).toEqual({ name: "backupNow", args: ["antes-de-actualizar"] });
    reply = { value: { ok: false, error: "Disco lleno." } };
    expect(await pageInstallSteps.backup()).toBe(false);

    reply = "never";
    const silent = pageInstallSteps.backup();
    await until(() => backend.commands.length === 3, "the third backup");
    vi.advanceTimersByTime(10_000);
    expect(await silent).toBe(false);
    // The question that follows (go on without a copy?) is where the user learns of it, not the notice.
    expect(notices).toEqual([]);
  });
});

describe("UpdateButton", () => {
  let view: Mounted | undefined;
  afterEach(() => view?.unmount());
  const settle = async () => {
    await act(async () => {
      await flush();
    });
  };

  it("checks at start and on the menu's request, never with checks off", async () => {
    localStorage.setItem(updateChecksKey, "no");
    const { names } = fakeShell({ "plugin:updater|check": offer });
    view = mount(<UpdateButton />);
    run(() => window.dispatchEvent(new Event("niral:buscar-actualizaciones")));
    await settle();
    expect(names()).toEqual([]);
    expect(view.container.textContent).toBe("");
    view.unmount();

    localStorage.setItem(updateChecksKey, "si");
    view = mount(<UpdateButton />);
    await settle();
    const button = view.container.querySelector("button")!;
    expect([button.textContent, button.title]).toEqual(["Actualizar a 0.2.2", "Novedades:\nMejoras"]);
    run(() => window.dispatchEvent(new Event("niral:buscar-actualizaciones")));
    await settle();
    expect(names()).toEqual(["plugin:updater|check", "plugin:updater|check"]);
  });

  it.each<[string, string, Answer, string]>([
    ["checks off", "no", offer, "La búsqueda de actualizaciones está desactivada: actívala en Más ▾ → Configuración inicial."],
    ["no newer version", "si", null, "No hay versiones nuevas: NIRAL está al día."],
    ["a failed check", "si", new Error("endpoint down"), "No se pudo buscar actualizaciones. Inténtalo más tarde."],
    ["an offer", "si", offer, "Hay una versión nueva: 0.2.2. Pulsa «Actualizar a 0.2.2» arriba."],
  ])("says what a check asked from the menu found (%s), and nothing for its own checks", async (_name, checks, answer, said) => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    localStorage.setItem(updateChecksKey, checks);
    fakeShell({ "plugin:updater|check": answer });
    run(() => appStore.getState().setNotice(null));
    view = mount(<UpdateButton />);
    await settle();
    expect(appStore.getState().notice).toBeNull();
    run(() => window.dispatchEvent(new Event("niral:buscar-actualizaciones")));
    await settle();
    expect(appStore.getState().notice).toBe(said);
  });

  it("asks first, alerts once in Spanish on a failed install, logs the shell's detail and offers only what a new check finds", async () => {
    let offered: PendingUpdate | null = { ...offer, body: "" };
    const failure = shellFailure("the update's signature does not match its contents", "signature");
    const { names, calls } = fakeShell({
      "plugin:updater|check": () => offered,
      "plugin:updater|download_and_install": failure,
    });
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    const alert = vi.spyOn(window, "alert").mockImplementation(() => undefined);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    view = mount(<UpdateButton />);
    await settle();
    const button = () => view!.container.querySelector("button");
    expect(button()!.title).toBe("Versión 0.2.2");
    press(button());
    expect(confirm).toHaveBeenCalledWith("¿Actualizar NIRAL a la versión 0.2.2? Se guarda una copia del calvorna y la app se reinicia.");
    expect(names()).toEqual(["plugin:updater|check"]);

    confirm.mockReturnValue(true);
    // The shell forgets the offer once its installation failed; a new check finds it again under a new handle.
    offered = { ...offer, rid: 8 };
    press(button());
    expect(button()!.textContent).toBe("Actualizando…");
    expect(button()!.disabled).toBe(true);
    await until(() => alert.mock.calls.length === 1, "the alert");
    await settle();
    expect(alert.mock.calls).toEqual([
      [
        "No se pudo actualizar: la firma de la actualización no coincide con su contenido, así que no se instaló. Sigues con la versión actual; vuelve a buscar actualizaciones más tarde.",
      ],
    ]);
    expect(warn).toHaveBeenCalledWith("[actualizaciones]", failure);
    expect(names()).toEqual(["plugin:updater|check", "plugin:updater|download_and_install", "plugin:updater|check"]);
    expect([button()!.textContent, button()!.disabled]).toEqual(["Actualizar a 0.2.2", false]);
    press(button());
    await until(() => alert.mock.calls.length === 2, "the second alert");
    expect(calls.filter(([name]) => name === "plugin:updater|download_and_install").map(([, args]) => args?.rid)).toEqual([7, 8]);

    // Not offered any more: no button, so no backup for an offer that cannot be installed.
    offered = null;
    await settle();
    run(() => window.dispatchEvent(new Event("niral:buscar-actualizaciones")));
    await settle();
    expect(button()).toBeNull();
  });

  it("says each cause the shell names in its own Spanish sentence, whatever the English detail", () => {
    const detail = "the HTTPS library failed to start: signature, too large, cannot fetch";
    const said: Record<UpdateFailureCode, string> = {
      signature:
        "la firma de la actualización no coincide con su contenido, así que no se instaló. Sigues con la versión actual; vuelve a buscar actualizaciones más tarde.",
      "too-large":
        "la actualización es más grande de lo permitido y no se descargó. Sigues con la versión actual; vuelve a buscar actualizaciones más tarde.",
      "no-longer-offered": "esta actualización ya no se ofrece. Se vuelve a buscar la versión más reciente.",
      "in-progress": "la actualización ya se está instalando.",
      download:
        "no se pudo descargar la actualización. Comprueba la conexión a internet y el espacio libre en el disco, y vuelve a intentarlo.",
      install:
        "no se pudo instalar la versión nueva y sigues con la versión actual. Comprueba que puedes escribir en la carpeta donde está instalado NIRAL y vuelve a intentarlo.",
      internal: "algo falló dentro de NIRAL al actualizar y sigues con la versión actual. Vuelve a intentarlo más tarde.",
    };
    for (const code of updateFailureCodes) {
      expect(updateFailureText(shellFailure(detail, code)), code).toBe(said[code]);
    }
    expect(new Set(Object.values(said)).size).toBe(updateFailureCodes.length);
    // No cause named, or one this page does not know: the sentence for a failure inside the program.
    for (const error of [new Error("the update's signature does not match its contents"), "too large", shellFailure(detail, "otra")]) {
      expect(updateFailureText(error)).toBe(said.internal);
    }
  });

  it("knows exactly the causes the shell's updater names", () => {
    const header = readFileSync(path.resolve(import.meta.dirname, "../../platform/plugins/update_failure.h"), "utf8");
    const named = [...header.matchAll(/inline constexpr std::string_view k\w+ = "([^"]+)";/g)].map(([, code]) => code);
    expect(named.length).toBeGreaterThan(0);
    expect([...named].sort()).toEqual([...updateFailureCodes].sort());
  });
});
