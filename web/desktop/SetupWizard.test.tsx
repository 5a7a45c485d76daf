// The setup wizard against the socket.io test backend through the real link:
// the exact commands and queries it sends, and when.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TestBackend, type QueryCall, type Reply } from "../../tests/backend/testBackend";
import { settle, until } from "../../tests/backend/until";
import type { Snapshot } from "../core/events";
import { connectBackend, type BackendConnection, type EnvironmentCheck, type ScannedProject } from "../core/link";
import { appStore } from "../core/store";
import { shellGlobalName, type ShellBridge } from "../bridge/shell";
import { DialogHost } from "../frame/DialogHost";
import { mount, press, run, type Mounted } from "../frame/testing";

const notDone: Snapshot = {
  floors: [],
  agents: [],
  messages: [],
  approvals: [],
  auth: "plan",
  setup: { done: false, baseDir: "", ownerName: "", companyName: "" },
};

const checks: EnvironmentCheck[] = [
  { key: "node", ok: true, label: "Node", detail: "v20" },
  { key: "claude", ok: false, label: "Claude Code", detail: "sin sesión", fix: "Inicia sesión abajo." },
  { key: "hooks", ok: false, label: "Visitantes", detail: "sin hooks" },
  { key: "git", ok: false, optional: true, label: "Git", detail: "no está" },
];

let backend: TestBackend;
let link: BackendConnection;
let view: Mounted;
let scanAnswer: ScannedProject[] = [];

async function open(snapshot: Snapshot = notDone, environment: EnvironmentCheck[] = checks) {
  backend = await TestBackend.start({
    snapshot,
    replyToQuery: (call: QueryCall): Reply =>
      call.name === "environment" ? { value: environment } : { value: scanAnswer },
  });
  view = mount(<DialogHost />);
  const store = appStore.getState();
  link = connectBackend(
    { onEvent: (event) => run(() => store.applyEvent(event)), onSource: store.setSource, onError: store.setNotice },
    false,
    backend.url,
  );
  await until(() => view.container.querySelector('[data-kind="setup"]') !== null, "the setup dialog");
  await until(() => backend.queries.length === 1, "the environment query");
  await until(() => {
    run(() => undefined);
    return !text().includes("Comprobando…");
  }, "the environment answer drawn");
}

/** Lets socket answers land and React draw them. */
async function flush() {
  await settle(30);
  run(() => undefined);
}

const q = <T extends Element = HTMLElement>(selector: string) => view.container.querySelector<T>(selector);
const button = (text: string) =>
  [...view.container.querySelectorAll("button")].find((b) => b.textContent?.trim().startsWith(text)) ?? null;
const text = () => view.container.textContent ?? "";
const commands = () => backend.commands.map((c) => [c.name, c.args]);
const environmentQueries = () => backend.queries.filter((c) => c.name === "environment").length;

function type(input: HTMLInputElement | null, value: string) {
  if (!input) throw new Error("no such field");
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  run(() => {
    setter.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

/**
 * Enter in a text field as a browser handles it: the keydown goes to the
 * field, and unless a handler prevented it, the form is submitted (jsdom does
 * not submit by itself).
 */
function pressEnter(input: HTMLInputElement) {
  run(() => {
    const unhandled = input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
    if (unhandled) input.form?.requestSubmit();
  });
}

/** Waits until the backend's answer to a command has reached the page and been drawn. */
async function untilDrawn(check: () => boolean, what: string) {
  await until(() => {
    run(() => undefined);
    return check();
  }, what);
}

async function advance(ms: number) {
  run(() => vi.advanceTimersByTime(ms));
  await flush();
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
  localStorage.clear();
  scanAnswer = [];
});

afterEach(async () => {
  view.unmount();
  link.close();
  vi.useRealTimers();
  await backend.close();
  run(() => appStore.setState({ dialog: null, setup: null, claudeLogin: null, auth: null }));
  delete (globalThis as Record<string, unknown>)[shellGlobalName];
  vi.restoreAllMocks();
});

describe("setup wizard", () => {
  it("opens itself on a snapshot with setup not done and follows the base folder", async () => {
    await open();
    expect(q('[role="dialog"]')?.getAttribute("aria-label")).toBe("Configuración inicial");
    expect(text()).toContain("Bienvenido al calvorna.");
    expect(button("Empezar")).not.toBeNull();
    const base = q<HTMLInputElement>('input[aria-label="Carpeta base"]')!;
    expect(base.value).toBe("C:\\dev");
    expect(text()).toContain("Los pisos nuevos se crean dentro: C:\\dev\\nombre-del-piso");

    type(base, "D:\\proyectos\\/\\");
    expect(text()).toContain("Los pisos nuevos se crean dentro: D:\\proyectos\\nombre-del-piso");
    type(base, "/home/ana/dev/");
    expect(text()).toContain("Los pisos nuevos se crean dentro: /home/ana/dev/nombre-del-piso");
    expect(button("Buscar proyectos en /home/ana/dev")?.hasAttribute("disabled")).toBe(false);

    type(base, "  C: ");
    expect(button("Buscar proyectos en C:")?.hasAttribute("disabled")).toBe(true);
    expect(button("Empezar")?.hasAttribute("disabled")).toBe(true);
    type(base, "   ");
    expect(button("Buscar proyectos en la carpeta base")?.hasAttribute("disabled")).toBe(true);
    expect(q<HTMLInputElement>('input[placeholder="Ana"]')!.maxLength).toBe(40);
    expect(q<HTMLInputElement>('input[placeholder="Mi empresa"]')!.maxLength).toBe(60);
  });

  it("lists the checks with their buttons and asks again 1500 ms after installing the hooks", async () => {
    await open();
    const lines = [...view.container.querySelectorAll(".setup-checks li")].map((li) => [li.className, li.textContent]);
    expect(lines).toEqual([
      ["check-ok", "✓Node · v20"],
      ["check-failed", "✗Claude Code · sin sesiónInicia sesión abajo."],
      ["check-failed", "✗Visitantes · sin hooks"],
      ["check-optional", "–Git · no está"],
    ]);
    press(button("Instalar visitantes"));
    await until(() => backend.commands.length === 1, "installHooks");
    expect(commands()).toEqual([["installHooks", []]]);
    // The checks are asked again only once the backend took the command.
    await untilDrawn(() => button("Instalar visitantes")?.hasAttribute("disabled") === false, "the acknowledgement");
    await advance(1499);
    expect(environmentQueries()).toBe(1);
    await advance(1);
    await until(() => environmentQueries() === 2, "the second environment query");

    press(button("Volver a comprobar"));
    await until(() => environmentQueries() === 3, "the asked-for environment query");
  });

  it("walks the sign-in states and asks again when the sign-in completes", async () => {
    await open();
    press(button("Iniciar sesión con Claude"));
    await until(() => backend.commands.length === 1, "claudeLogin");
    expect(commands()).toEqual([["claudeLogin", []]]);

    backend.push({ type: "claude.login", ts: "2026-12-13T10:00:00Z", login: { state: "waiting" } });
    await until(() => text().includes("Esperando al navegador…"), "the waiting state");
    expect(button("Esperando al navegador…")?.hasAttribute("disabled")).toBe(true);
    expect(q(".setup-help")?.textContent).toBe(
      "Inicia sesión en la pestaña que se abrió en el navegador. Cuando termines, esto se actualiza solo.",
    );

    const url = "https://claude.example/oauth?x=1";
    backend.push({ type: "claude.login", ts: "2026-12-13T10:00:01Z", login: { state: "waiting", url } });
    await until(() => q(".setup-help a") !== null, "the link");
    const link = q<HTMLAnchorElement>(".setup-help a")!;
    expect([link.href, link.target, link.rel.includes("noreferrer")]).toEqual([url, "_blank", true]);
    const code = q<HTMLInputElement>('input[aria-label="Código de inicio de sesión"]');
    type(code, " ab ");
    expect(button("Enviar código")?.hasAttribute("disabled")).toBe(true);
    type(code, "  abcd ");
    press(button("Enviar código"));
    await until(() => backend.commands.length === 2, "claudeLoginCode");
    expect(commands()[1]).toEqual(["claudeLoginCode", ["abcd"]]);
    await untilDrawn(() => code?.value === "", "the code taken");

    backend.push({ type: "claude.login", ts: "2026-12-13T10:00:02Z", login: { state: "failed" } });
    await until(() => text().includes("No se completó el inicio de sesión. Prueba otra vez."), "the failure line");
    expect(button("Iniciar sesión con Claude")?.hasAttribute("disabled")).toBe(false);

    expect(environmentQueries()).toBe(1);
    backend.push({ type: "claude.login", ts: "2026-12-13T10:00:03Z", login: { state: "done" } });
    await until(() => environmentQueries() === 2, "the environment after the sign-in");
  });

  it("Enter in the code and key fields presses their own buttons, or nothing while they are disabled, never the form's", async () => {
    await open();
    type(q('input[aria-label="Carpeta base"]'), "/home/ana/dev");
    press(button("Iniciar sesión con Claude"));
    backend.push({ type: "claude.login", ts: "2026-12-13T10:00:01Z", login: { state: "waiting", url: "https://claude.example/oauth" } });
    await until(() => q('input[aria-label="Código de inicio de sesión"]') !== null, "the code field");
    const code = q<HTMLInputElement>('input[aria-label="Código de inicio de sesión"]')!;
    const key = q<HTMLInputElement>('input[aria-label="API key de Anthropic"]')!;
    const secret = "sk-ant-" + "Ab_-9".repeat(4);

    type(code, "ab");
    pressEnter(code);
    type(key, "sk-ant-corta");
    pressEnter(key);
    type(code, " abcd ");
    pressEnter(code);
    type(key, secret);
    pressEnter(key);
    await until(() => backend.commands.length === 3, "the sign-in code and the key");
    expect(commands()).toEqual([
      ["claudeLogin", []],
      ["claudeLoginCode", ["abcd"]],
      ["setAuth", ["api", secret]],
    ]);
    await untilDrawn(() => code.value === "" && key.value === "", "the code and the key taken");
    expect(appStore.getState().dialog).toEqual({ kind: "setup" });
  });

  it("sends an API key only when it has the vendor's form, clears it and checks again 800 ms later", async () => {
    await open();
    const key = q<HTMLInputElement>('input[aria-label="API key de Anthropic"]')!;
    expect([key.type, key.autocomplete, key.placeholder]).toEqual(["password", "off", "sk-ant-…"]);

    const apiRadio = [...view.container.querySelectorAll<HTMLInputElement>('input[type="radio"]')][1];
    press(apiRadio);
    await settle(50);
    expect(backend.commands).toEqual([]);
    expect(apiRadio.checked).toBe(false);

    type(key, "sk-ant-" + "a".repeat(19));
    expect(button("Usar API key")?.hasAttribute("disabled")).toBe(true);
    const secret = "sk-ant-" + "Ab_-9".repeat(4);
    type(key, `  ${secret} `);
    press(button("Usar API key"));
    await until(() => backend.commands.length === 1, "setAuth");
    expect(commands()).toEqual([["setAuth", ["api", secret]]]);
    await untilDrawn(() => key.value === "", "the key taken");
    await advance(799);
    expect(environmentQueries()).toBe(1);
    await advance(1);
    await until(() => environmentQueries() === 2, "the environment after the key");

    backend.push({ type: "auth.updated", ts: "2026-12-13T10:00:00Z", auth: "api" });
    await until(() => key.placeholder === "API key guardada (pega otra para cambiarla)", "the saved-key placeholder");
    expect(button("Iniciar sesión con Claude")).toBeNull();
    press([...view.container.querySelectorAll<HTMLInputElement>('input[type="radio"]')][0]);
    await until(() => backend.commands.length === 2, "setAuth plan");
    expect(commands()[1]).toEqual(["setAuth", ["plan", null]]);
  });

  it("makes the chosen projects floors with the colours in turn and cannot make them twice", async () => {
    const project = (name: string, extra: Partial<ScannedProject> = {}): ScannedProject => ({
      name,
      rootPath: `C:\\dev\\${name}`,
      agents: 0,
      instructions: [],
      docs: false,
      ...extra,
    });
    scanAnswer = [
      project("tienda", { agents: 3, instructions: ["CLAUDE.md", "AGENTS.md"], docs: true }),
      project("blog", { floorId: "f1" }),
      project("app"),
    ];
    await open();
    press(button("Buscar proyectos en C:\\dev"));
    await until(() => backend.queries.some((c) => c.name === "scanProjects"), "scanProjects");
    await until(() => view.container.querySelectorAll(".setup-projects li").length === 3, "the projects");
    expect(backend.queries.find((c) => c.name === "scanProjects")?.argument).toBe("C:\\dev");
    const rows = [...view.container.querySelectorAll(".setup-projects li")];
    expect(rows.map((row) => row.textContent)).toEqual([
      "tienda 3 agentes · CLAUDE.md y AGENTS.md · documentación",
      "blog ya es un piso",
      "app ",
    ]);
    const boxes = rows.map((row) => row.querySelector<HTMLInputElement>("input")!);
    expect(boxes.map((box) => [box.checked, box.disabled])).toEqual([
      [true, false],
      [true, true],
      [true, false],
    ]);

    press(button("Crear los pisos elegidos"));
    await until(() => backend.commands.length === 2, "two createFloor");
    expect(commands()).toEqual([
      ["createFloor", [{ name: "tienda", color: "#1D9E75", rootPath: "C:\\dev\\tienda", importProject: true }]],
      ["createFloor", [{ name: "app", color: "#7F77DD", rootPath: "C:\\dev\\app", importProject: true }]],
    ]);
    await untilDrawn(() => text().includes("pisos creados"), "both floors taken");
    expect(text()).toContain(
      "2 pisos creados. Sus agentes quedan en la plantilla de cada piso (Más → Plantilla) para que contrates a los que quieras.",
    );
    expect(button("Crear los pisos elegidos")?.hasAttribute("disabled")).toBe(true);
    expect(view.container.querySelectorAll(".setup-projects li")[2].textContent).toBe("app ya es un piso");

    scanAnswer = Array.from({ length: 9 }, (_, i) => project(`p${i + 1}`));
    press(button("Buscar proyectos en C:\\dev"));
    await until(() => view.container.querySelectorAll(".setup-projects li").length === 9, "nine projects");
    expect(text()).not.toContain("pisos creados");
    press(button("Crear los pisos elegidos"));
    await until(() => backend.commands.length === 11, "nine createFloor");
    const colours = backend.commands.slice(2).map((c) => (c.args as [{ color: string }])[0].color);
    expect(colours[8]).toBe("#1D9E75");
    expect(new Set(colours.slice(0, 8)).size).toBe(8);
  });

  it("saves the trimmed texts with Enter and closes; an empty scan and no setup show their lines", async () => {
    await open();
    type(q('input[placeholder="Ana"]'), "  Ana  ");
    type(q('input[placeholder="Mi empresa"]'), " Velkop Labs ");
    type(q('input[aria-label="Carpeta base"]'), "  /home/ana/dev  ");
    press(button("Buscar proyectos en /home/ana/dev"));
    await until(() => text().includes("No hay proyectos en esa carpeta."), "the empty scan");

    const form = q<HTMLFormElement>("form")!;
    run(() => form.requestSubmit());
    await until(() => backend.commands.length === 1, "saveSetup");
    expect(commands()).toEqual([
      ["saveSetup", [{ done: true, baseDir: "/home/ana/dev", ownerName: "Ana", companyName: "Velkop Labs" }]],
    ]);
    await untilDrawn(() => appStore.getState().dialog === null, "the dialog closed once the setup was taken");

    run(() => appStore.setState({ setup: null, dialog: { kind: "setup" } }));
    expect(q(".dialog-body")?.textContent).toBe("La configuración inicial necesita el backend (server/).");
  });

  it("the start-at-login box shows what the shell reads, and says when a read or a switch failed", async () => {
    let entry: boolean | Error = false;
    let switching: Error | null = new Error("cannot write the autostart entry");
    const calls: string[] = [];
    const shell: ShellBridge = {
      label: "main",
      invoke: async <T,>(command: string) => {
        calls.push(command);
        if (command === "plugin:autostart|is_enabled") {
          if (entry instanceof Error) throw entry;
          return entry as T;
        }
        if (command === "plugin:autostart|enable" || command === "plugin:autostart|disable") {
          if (switching) throw switching;
          entry = command.endsWith("enable") && !command.endsWith("disable");
          return null as T;
        }
        return null as T;
      },
      listen: () => () => undefined,
    };
    (globalThis as Record<string, unknown>)[shellGlobalName] = shell;
    vi.spyOn(console, "warn").mockImplementation(() => {});
    await open();
    const box = () =>
      [...view.container.querySelectorAll("label")]
        .find((label) => label.textContent?.trim() === "Arrancar el calvorna al iniciar sesión")!
        .querySelector("input")!;
    const said = () => q('[role="alert"]')?.textContent ?? null;
    // An entry the desktop switched off reads as off.
    await until(() => !box().disabled, "the start-at-login box");
    expect([box().checked, said()]).toEqual([false, null]);

    press(box());
    await until(() => said() !== null, "the failed switch said");
    expect([box().checked, box().disabled, said()]).toEqual([false, false, "No se pudo cambiar el arranque al iniciar sesión."]);

    switching = null;
    press(box());
    await until(() => box().checked, "the switch");
    expect(said()).toBeNull();
    expect(calls.filter((name) => name.startsWith("plugin:autostart"))).toEqual([
      "plugin:autostart|is_enabled",
      "plugin:autostart|enable",
      "plugin:autostart|is_enabled",
      "plugin:autostart|enable",
      "plugin:autostart|is_enabled",
    ]);

    entry = new Error("cannot read the autostart entry");
    run(() => appStore.getState().openDialog(null));
    run(() => appStore.getState().openDialog({ kind: "setup" }));
    await until(() => said() !== null, "the failed read said");
    expect([box().checked, box().disabled, said()]).toEqual([false, true, "No se pudo leer si el calvorna arranca al iniciar sesión."]);
  });
});
