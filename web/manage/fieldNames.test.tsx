// Every form's fields keep their names while errors show: a field is named by
// its label alone, and its error describes it and marks it invalid. A reader
// (or a test) that finds "Nombre" still finds it after "Escribe un nombre."
// appears. The browser suite checks the same with the engine's own names.
import { describe, expect, it, vi } from "vitest";
import type { DialogRequest } from "../core/dialogs";
import type { Look } from "../core/records";
import { appStore } from "../core/store";
import { makeAgent, makeFloor } from "../core/testFixtures";
import { press, run } from "../frame/testing";
import { buttonNamed, choose, dialogBox, openDialog, recordingBackend, releasedAfterEach, typeInto } from "./manageTesting";

// The editor's turning figure needs WebGL; the fields are what matter here.
vi.mock("../scene/LookPreview", () => ({ LookPreview: ({ look }: { look: Look }) => <div data-look={JSON.stringify(look)} /> }));

const held = releasedAfterEach();

const fieldControls = 'input:not([type="checkbox"], [type="radio"], [type="range"], [type="file"], [type="hidden"]), select, textarea';

/** The control's name as an engine works it out for these forms: aria-label, else its labels' text without the control. */
function nameOf(control: HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement): string {
  const given = control.getAttribute("aria-label");
  if (given) return given;
  const texts = [...(control.labels ?? [])].map((label) => {
    const copy = label.cloneNode(true) as HTMLElement;
    for (const inner of copy.querySelectorAll(fieldControls)) inner.remove();
    return copy.textContent ?? "";
  });
  return texts.join(" ").replace(/\s+/g, " ").trim();
}

function descriptionOf(control: Element): string {
  const ids = control.getAttribute("aria-describedby")?.split(/\s+/).filter(Boolean) ?? [];
  return ids.map((id) => document.getElementById(id)?.textContent ?? `(#${id} missing)`).join(" ");
}

/** Each field of the open dialog: its name, its description, and whether it is marked invalid. */
function fields(): [name: string, description: string, invalid: boolean][] {
  const controls = dialogBox()!.querySelectorAll<HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement>(fieldControls);
  return [...controls].map((control) => [nameOf(control), descriptionOf(control), control.getAttribute("aria-invalid") === "true"]);
}

const open = (request: DialogRequest) => {
  held.view = openDialog(request);
};
const submit = (label: string) => {
  const button = buttonNamed(label, dialogBox()!)!;
  run(() => button.form!.requestSubmit(button));
};
const control = (name: string) => {
  const found = [...dialogBox()!.querySelectorAll<HTMLInputElement>(fieldControls)].find((c) => nameOf(c) === name);
  if (!found) throw new Error(`no field named "${name}"`);
  return found;
};
const permissions = ["Leer archivos", "Escribir archivos", "Ejecutar comandos", "Acceso a red", "Fuera de la carpeta"];
const plain = (name: string): [string, string, boolean] => [name, "", false];
const wrong = (name: string, error: string): [string, string, boolean] => [name, error, true];

const floor = makeFloor({ id: "f1", name: "Tienda", rootPath: "C:\\dev\\tienda" });

describe("with errors shown, every field keeps its label as its name and is described by its error", () => {
  it("new floor", () => {
    open({ kind: "createFloor" });
    submit("Crear piso");
    expect(fields()).toEqual([
      wrong("Nombre", "Escribe un nombre."),
      wrong("Carpeta del piso (se crea si no existe)", "Indica la carpeta del piso."),
    ]);
    typeInto(control("Nombre"), "Tienda");
    expect(fields()).toEqual([plain("Nombre"), plain("Carpeta del piso (se crea si no existe)")]);
  });

  it("floor settings", () => {
    appStore.setState({ floors: { f1: floor } });
    open({ kind: "floorSettings", floorId: "f1" });
    typeInto(control("Nombre"), "");
    expect(fields()).toEqual([plain("Nombre"), plain("Carpeta del piso")]);
  });

  it("agent editor", () => {
    open({ kind: "createAgent" });
    choose(control("Modelo"), "ollama");
    typeInto(control("Modelo de Ollama"), " ");
    submit("Crear agente");
    expect(fields()).toEqual([
      wrong("Piso", "Elige un piso."),
      wrong("Nombre", "Escribe un nombre."),
      plain("Rol"),
      plain("Modelo"),
      wrong("Modelo de Ollama", "Indica el modelo de Ollama."),
      wrong("Carpeta permitida", "Indica la carpeta permitida."),
      ...permissions.map(plain),
      plain("Prompt de sistema"),
      plain("Cabeza"),
      plain("Accesorio"),
    ]);
  });

  it("roles", () => {
    open({ kind: "roles" });
    press(buttonNamed("+ Nuevo rol", dialogBox()!));
    typeInto(control("Nombre"), "QA");
    expect(fields()).toEqual([
      plain("Icono"),
      wrong("Nombre", "Ya existe un rol con ese nombre."),
      plain("Modelo sugerido"),
      ...permissions.map(plain),
      plain("Palabras para pasarle trabajo (separadas por comas)"),
      plain("Prompt base"),
    ]);
  });

  it("notebook", async () => {
    appStore.setState({ agents: { a1: makeAgent({ id: "a1", floorId: "f1", name: "Lucía" }) } });
    const backend = recordingBackend();
    open({ kind: "notebook", agentId: "a1" });
    await backend.queries[0]!.answer("");
    typeInto(control("Cuaderno"), Array.from({ length: 201 }, (_, i) => `línea ${i + 1}`).join("\n"));
    expect(fields()).toEqual([wrong("Cuaderno", "201 / 200 líneas")]);
    typeInto(control("Cuaderno"), "una línea");
    expect(fields()).toEqual([plain("Cuaderno")]);
  });

  it("import", async () => {
    const backend = recordingBackend();
    open({ kind: "import" });
    submit("Ver qué hay");
    await backend.queries[0]!.answer({ error: "El backend no respondió." });
    expect(fields()).toEqual([wrong("Carpeta del proyecto", "El backend no respondió.")]);
  });

  it("setup wizard, with its sign-in failure shown", async () => {
    appStore.setState({
      setup: { done: true, baseDir: "C:\\dev", ownerName: "Ana", companyName: "Velkop" },
      claudeLogin: { state: "failed", error: "Cancelado." },
    });
    const backend = recordingBackend();
    open({ kind: "setup" });
    await backend.queries[0]!.answer([{ key: "claude", ok: false, label: "Claude Code", detail: "sin sesión" }]);
    expect(dialogBox()!.textContent).toContain("Cancelado. Prueba otra vez.");
    expect(fields()).toEqual([
      plain("Tu nombre (así te llaman los agentes)"),
      plain("Tu empresa (va en el vestíbulo)"),
      plain("Carpeta base"),
      plain("API key de Anthropic"),
    ]);
  });
});
