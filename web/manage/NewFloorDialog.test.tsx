import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type ImportPreview } from "../core/link";
import type { Floor, Setup } from "../core/records";
import { seedWorld } from "../core/sim/worlds";
import { appStore } from "../core/store";
import { makeFloor } from "../core/testFixtures";
import { mount, press, run } from "../frame/testing";
import { NewFloorDialog } from "./NewFloorDialog";
import { buttonNamed, deferred, field, flush, recordingBackend, tick, typeInto, type Call } from "./testing";
import { releasedAfterEach } from "./manageTesting";

const held = releasedAfterEach();
let calls: Call[];
let asked: string[];
let answers: Map<string, ImportPreview>;
const closed = vi.fn();

beforeEach(() => {
  vi.useFakeTimers();
  asked = [];
  answers = new Map();
  calls = recordingBackend({
    importPreview: (folder: string) => {
      asked.push(folder);
      const answer = answers.get(folder);
      return answer ? Promise.resolve(answer) : new Promise<ImportPreview>(() => undefined);
    },
  });
  closed.mockClear();
});
afterEach(() => {
  vi.useRealTimers();
});

const setFloors = (floors: Floor[]) => appStore.setState({ floors: Object.fromEntries(floors.map((f) => [f.id, f])) });
const setup = (baseDir: string): Setup => ({ done: true, baseDir, ownerName: "Ana", companyName: "Velkop" });
const open = () => (held.view = mount(<NewFloorDialog onClose={closed} />));
const root = () => held.view!.container;
const nameInput = () => field(root(), "Nombre").querySelector("input");
const folderInput = () => field(root(), "Carpeta del piso").querySelector("input")!;
const messages = () => [...root().querySelectorAll(".field-error")].map((e) => e.textContent);
const createButton = () => buttonNamed(root(), "Crear piso");
const checkedColor = () => root().querySelector('[role="radio"][aria-checked="true"]')?.getAttribute("aria-label");
const projectLine = () => root().querySelector(".project-found")?.textContent ?? null;
const wait = (ms: number) => run(() => vi.advanceTimersByTime(ms));
const create = () => run(() => createButton().form!.requestSubmit(createButton()));
const agentsPreview = (rootPath: string, agents: number, extra: Partial<{ instructions: string[]; docs: string[] }> = {}): ImportPreview => ({
  rootPath,
  floorName: "Café Ñandú",
  instructions: [],
  docs: [],
  skills: [],
  agents: Array.from({ length: agents }, (_, i) => ({
    file: `.claude/agents/a${i}.md`,
    name: `A${i}`,
    role: "developer",
    model: { provider: "anthropic" as const, model: "sonnet" },
    description: "",
  })),
  ...extra,
});

describe("the folder of a new floor", () => {
  it.each([
    ["no setup", null, "C:\\dev\\cafe-nandu"],
    ["a base folder with a trailing separator", "D:\\proyectos\\", "D:\\proyectos\\cafe-nandu"],
    ["a base folder with forward slashes", "/home/ana/dev", "/home/ana/dev/cafe-nandu"],
    ["a base folder with trailing slashes", "/home/ana/dev//", "/home/ana/dev/cafe-nandu"],
    ["an empty base folder", "", "C:\\dev\\cafe-nandu"],
  ])("follows the name under %s", (_, baseDir, expected) => {
    appStore.setState({ setup: baseDir === null ? null : setup(baseDir) });
    open();
    typeInto(nameInput(), "  Café Ñandú ");
    expect(folderInput().value).toBe(expected);
  });

  it("stops following the name once edited, and an emptied folder gets its message after the first press", () => {
    open();
    typeInto(nameInput(), "Tienda");
    typeInto(folderInput(), "E:\\clientes\\tienda");
    typeInto(nameInput(), "Tienda nueva");
    expect(folderInput().value).toBe("E:\\clientes\\tienda");
    typeInto(folderInput(), "");
    typeInto(nameInput(), "Otra");
    expect(folderInput().value).toBe("");
    expect(messages()).toEqual([]);
    create();
    expect(messages()).toEqual(["Indica la carpeta del piso."]);
    expect(calls).toEqual([]);
  });

  it("asks for a folder, not a name, when the name has no letters or digits", () => {
    open();
    typeInto(nameInput(), "!!!");
    expect(folderInput().value).toBe("C:\\dev\\");
    create();
    expect(messages()).toEqual(["Indica la carpeta del piso."]);
  });

  it.each([
    ["Chinese characters", "东京店", "C:\\dev\\piso-3"],
    ["emoji", "🍣🍜", "C:\\dev\\piso-3"],
    ["full-width Latin letters", "ＴＯＫＹＯ ２", "C:\\dev\\tokyo-2"],
    ["Chinese beside Latin letters", "东京 Tokyo", "C:\\dev\\tokyo"],
  ])("gives a name of %s a usable folder", (_, name, expected) => {
    setFloors([makeFloor({ id: "f1", rootPath: "C:\\dev\\uno" }), makeFloor({ id: "f2", rootPath: "C:\\dev\\dos" })]);
    open();
    typeInto(nameInput(), name);
    expect(folderInput().value).toBe(expected);
    create();
    expect(messages()).toEqual([]);
    expect(calls).toEqual([["createFloor", [expect.objectContaining({ name, rootPath: expected })]]]);
  });

  it("skips a piso-N folder another floor already has", () => {
    setFloors([makeFloor({ id: "f1", rootPath: "C:\\dev\\piso-2" })]);
    open();
    typeInto(nameInput(), "東京");
    expect(folderInput().value).toBe("C:\\dev\\piso-3");
  });
});

describe("the colour", () => {
  it("starts on the first colour no floor uses in the simulator's first building", () => {
    setFloors(seedWorld().floors);
    open();
    expect(checkedColor()).toBe("#EF9F27");
    press(root().querySelector('[aria-label="#378ADD"]'));
    expect(checkedColor()).toBe("#378ADD");
  });

  it("starts on the first colour again when all eight are used, archived floors and lower case included", () => {
    const colors = ["#1d9e75", "#7F77DD", "#D85A30", "#EF9F27", "#378ADD", "#D4537E", "#3E8E9E", "#8C6A4F"];
    setFloors(colors.map((color, i) => makeFloor({ id: `f${i}`, color, status: i === 0 ? "archived" : "active" })));
    open();
    expect(checkedColor()).toBe("#1D9E75");
    const group = root().querySelector('[role="radiogroup"]');
    expect(group?.getAttribute("aria-label")).toBe("Color del piso");
    expect(group?.querySelectorAll('[role="radio"]')).toHaveLength(8);
  });
});

describe("validation", () => {
  it("shows no message before the first press, then follows every change and disables the button while invalid", () => {
    setFloors([makeFloor({ id: "f1", name: "Tienda Online" }), makeFloor({ id: "f2", name: "Archivo", status: "archived" })]);
    open();
    expect(createButton().disabled).toBe(false);
    create();
    expect(messages()).toEqual(["Escribe un nombre.", "Indica la carpeta del piso."]);
    expect(createButton().disabled).toBe(true);
    typeInto(nameInput(), "  tienda online ");
    expect(messages()).toEqual(["Ya existe un piso con ese nombre."]);
    typeInto(nameInput(), "ARCHIVO");
    expect(messages()).toEqual(["Ya existe un piso con ese nombre."]);
    typeInto(nameInput(), "Archivó");
    expect(messages()).toEqual([]);
    expect(createButton().disabled).toBe(false);
    expect(calls).toEqual([]);
  });
});

describe("the project preview", () => {
  it("asks once at opening for the base folder and once more after a burst of typing", () => {
    open();
    wait(299);
    expect(asked).toEqual([]);
    wait(1);
    expect(asked).toEqual(["C:\\dev\\"]);
    for (const name of ["C", "Ca", "Caf", "Café"]) {
      typeInto(nameInput(), name);
      wait(200);
    }
    expect(asked).toEqual(["C:\\dev\\"]);
    wait(100);
    expect(asked).toEqual(["C:\\dev\\", "C:\\dev\\cafe"]);
  });

  it("asks nothing for a folder under four characters and sends the folder trimmed", () => {
    open();
    typeInto(folderInput(), " D:\\ ");
    wait(1000);
    expect(asked).toEqual([]);
    typeInto(folderInput(), "  D:\\web  ");
    wait(300);
    expect(asked).toEqual(["D:\\web"]);
  });

  it("drops an answer whose question was superseded, also when the folder came back to it", async () => {
    const first = deferred<ImportPreview>();
    const other = deferred<ImportPreview>();
    const again = deferred<ImportPreview>();
    const pending = [first, other, again];
    recordingBackend({ importPreview: () => pending.shift()!.promise });
    open();
    typeInto(folderInput(), "D:\\web");
    wait(300);
    typeInto(folderInput(), "D:\\otro");
    wait(300);
    other.resolve(agentsPreview("D:\\otro", 1));
    await flush();
    expect(projectLine()).toBe("Esta carpeta ya tiene un proyecto. Importar: 1 agente (a la plantilla)");
    typeInto(folderInput(), "D:\\web");
    expect(projectLine()).toBeNull();
    wait(300);
    again.resolve({ error: "El backend no respondió." });
    first.resolve(agentsPreview("D:\\web", 2));
    await flush();
    expect(projectLine()).toBeNull();
  });

  it.each<[string, Partial<{ instructions: string[]; docs: string[] }>, number, string | null]>([
    ["agents, instructions and docs", { instructions: ["CLAUDE.md"], docs: ["a.md", "b.md", "c.md"] }, 2,
      "2 agentes (a la plantilla) · CLAUDE.md · índice de 3 documentos"],
    ["two instructions files", { instructions: ["CLAUDE.md", "AGENTS.md"] }, 0, "CLAUDE.md y AGENTS.md"],
    ["nothing", {}, 0, null],
  ])("lists what it found: %s", async (_, extra, agents, parts) => {
    answers.set("D:\\web", agentsPreview("D:\\web", agents, extra));
    open();
    typeInto(folderInput(), "D:\\web");
    wait(300);
    await flush();
    expect(projectLine()).toBe(parts && `Esta carpeta ya tiene un proyecto. Importar: ${parts}`);
  });

  it("shows no project line for an error answer, and the floor is created without import", async () => {
    answers.set("D:\\web", { error: "El backend no respondió." });
    open();
    typeInto(nameInput(), "Web");
    typeInto(folderInput(), "D:\\web");
    wait(300);
    await flush();
    expect(projectLine()).toBeNull();
    create();
    expect(calls).toEqual([["createFloor", [{ name: "Web", color: "#1D9E75", rootPath: "D:\\web", importProject: false }]]]);
  });
});

describe("creating", () => {
  async function openWithPreview(preview: ImportPreview) {
    answers.set("D:\\cafe", preview);
    open();
    typeInto(nameInput(), "  Café ");
    typeInto(folderInput(), " D:\\cafe ");
    wait(300);
    await flush();
  }

  it("sends the trimmed fields with the import and opens the roster of that folder when agents were found", async () => {
    await openWithPreview(agentsPreview("D:\\cafe", 1));
    press(root().querySelector('[aria-label="#D4537E"]'));
    create();
    expect(calls).toEqual([["createFloor", [{ name: "Café", color: "#D4537E", rootPath: "D:\\cafe", importProject: true }]]]);
    expect(appStore.getState().dialog).toEqual({ kind: "roster", rootPath: "D:\\cafe" });
    expect(closed).not.toHaveBeenCalled();
  });

  it("sends no import and closes when the box is unticked", async () => {
    await openWithPreview(agentsPreview("D:\\cafe", 1));
    tick(root().querySelector<HTMLInputElement>(".project-found input"));
    create();
    expect(calls).toEqual([["createFloor", [{ name: "Café", color: "#1D9E75", rootPath: "D:\\cafe", importProject: false }]]]);
    expect(closed).toHaveBeenCalledOnce();
    expect(appStore.getState().dialog).toBeNull();
  });

  it("imports but closes when the project has no agents", async () => {
    await openWithPreview(agentsPreview("D:\\cafe", 0, { instructions: ["CLAUDE.md", "AGENTS.md"] }));
    create();
    expect(calls[0][1]).toEqual([{ name: "Café", color: "#1D9E75", rootPath: "D:\\cafe", importProject: true }]);
    expect(closed).toHaveBeenCalledOnce();
  });

  it("ignores a preview of the folder once the folder changed again", async () => {
    await openWithPreview(agentsPreview("D:\\cafe", 1));
    typeInto(folderInput(), "D:\\cafe2");
    create();
    expect(calls).toEqual([["createFloor", [{ name: "Café", color: "#1D9E75", rootPath: "D:\\cafe2", importProject: false }]]]);
    expect(closed).toHaveBeenCalledOnce();
  });

  it("submits with Enter in a field and focuses the name at opening", () => {
    open();
    expect(document.activeElement).toBe(nameInput());
    typeInto(nameInput(), "Web");
    run(() => nameInput()!.form!.requestSubmit());
    expect(calls).toEqual([["createFloor", [{ name: "Web", color: "#1D9E75", rootPath: "C:\\dev\\web", importProject: false }]]]);
  });
});
