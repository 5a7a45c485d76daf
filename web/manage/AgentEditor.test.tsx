import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Agent, Floor, Look, Role } from "../core/records";
import { builtInRoles, rolePermissions } from "../core/roles";
import { seedWorld } from "../core/sim/worlds";
import { appStore } from "../core/store";
import { makeAgent, makeFloor } from "../core/testFixtures";
import { mount, press, run } from "../frame/testing";
import { LookPreview } from "../scene/LookPreview";
import { AgentEditor } from "./AgentEditor";
import { buttonNamed, choose, field, recordingBackend, typeInto, type Call } from "./testing";
import { releasedAfterEach } from "./manageTesting";

// The 3D preview needs WebGL; here it only shows which look it was given.
vi.mock("../scene/LookPreview", () => ({
  LookPreview: ({ look }: { look: Look }) => <div className="look-preview-stub" data-look={JSON.stringify(look)} />,
}));

const held = releasedAfterEach();
let calls: Call[];
const closed = vi.fn();

beforeEach(() => {
  calls = recordingBackend();
  closed.mockClear();
});
afterEach(() => {
  vi.restoreAllMocks();
});

const byId = <T extends { id: string }>(list: T[]) => Object.fromEntries(list.map((item) => [item.id, item]));
const setWorld = (floors: Floor[], agents: Agent[]) => run(() => appStore.setState({ floors: byId(floors), agents: byId(agents) }));
const crowd = (floorId: string, n: number, from = 0) =>
  Array.from({ length: n }, (_, i) => makeAgent({ id: `${floorId}-a${from + i}`, floorId, deskIndex: i }));

const create = (floorId?: string) => (held.view = mount(<AgentEditor initialFloorId={floorId} LookPreview={LookPreview} onClose={closed} />));
const edit = (agentId: string) => (held.view = mount(<AgentEditor agentId={agentId} LookPreview={LookPreview} onClose={closed} />));
const root = () => held.view!.container;
const select = (label: string) => field(root(), label).querySelector("select")!;
const input = (label: string) => field(root(), label).querySelector<HTMLInputElement>("input")!;
const prompt = () => field(root(), "Prompt de sistema").querySelector("textarea")!;
const options = (label: string) => [...select(label).options].map((o) => [o.textContent, o.value, o.disabled] as const);
const messages = () => [...root().querySelectorAll(".field-error")].map((e) => e.textContent);
const permissionSelect = (label: string) =>
  [...root().querySelectorAll(".permission-row")].find((row) => row.textContent?.startsWith(label))!.querySelector("select")!;
const permissions = () => Object.fromEntries([...root().querySelectorAll(".permission-row")].map((row) => [row.querySelector("span")!.textContent, row.querySelector("select")!.value]));
const previewLook = () => JSON.parse(root().querySelector(".look-preview-stub")!.getAttribute("data-look")!) as Look;
const submitButton = () => root().querySelector<HTMLButtonElement>('button[type="submit"]')!;
const save = () => run(() => submitButton().form!.requestSubmit(submitButton()));

describe("a new agent", () => {
  it("starts in the simulator's first building on the highest floor with the default role and the eleventh look", () => {
    const world = seedWorld();
    setWorld(world.floors, world.agents);
    create();
    expect(options("Piso")).toEqual([
      ["Quesca (3/6)", "floor-quesca", false],
      ["Lomar (3/6)", "floor-lomar", false],
      ["Velkop (4/6)", "floor-velkop", false],
    ]);
    expect(select("Piso").value).toBe("floor-quesca");
    expect(input("Carpeta permitida").value).toBe("C:\\dev\\quesca");
    expect(select("Rol").value).toBe("developer");
    expect(select("Rol").selectedOptions[0].textContent).toBe("💻 Desarrollo");
    expect(select("Modelo").value).toBe("sonnet");
    expect(prompt().value).toBe(builtInRoles.developer.prompt);
    expect(permissions()).toEqual({
      "Leer archivos": "auto",
      "Escribir archivos": "auto",
      "Ejecutar comandos": "ask",
      "Acceso a red": "ask",
      "Fuera de la carpeta": "deny",
    });
    expect(previewLook()).toEqual({ bodyColor: "#4E7FC4", headShape: "box", skinTone: "#F5DCC6", accessory: "cap", accent: "#1D9E75" });
    expect(document.activeElement).toBe(input("Nombre"));
    expect(buttonNamed(root(), "Crear agente")).toBeTruthy();
    expect(root().querySelector(".dialog-note")).toBeNull();
  });

  it("with an empty store offers no floor and the first look", () => {
    create();
    expect(options("Piso")).toEqual([["—", "", false]]);
    expect(previewLook()).toEqual({ bodyColor: "#2F4B7C", headShape: "round", skinTone: "#F5DCC6", accessory: "cap", accent: "#EF9F27" });
    typeInto(input("Nombre"), "Ana");
    typeInto(input("Carpeta permitida"), "C:\\dev\\x");
    save();
    expect(messages()).toEqual(["Elige un piso."]);
    expect(calls).toEqual([]);
  });

  it("preselects the highest floor with room when the asked floor is full, counting retired agents for the look only", () => {
    setWorld(
      [makeFloor({ id: "f1", name: "Uno", level: 1 }), makeFloor({ id: "f2", name: "Dos", level: 2 }), makeFloor({ id: "f3", name: "Tres", level: 3 })],
      [...crowd("f3", 6), ...crowd("f1", 3), makeAgent({ id: "gone", floorId: "f2", status: "retired" })],
    );
    create("f3");
    expect(options("Piso")).toEqual([
      ["Tres (lleno)", "f3", true],
      ["Dos (0/6)", "f2", false],
      ["Uno (3/6)", "f1", false],
    ]);
    expect(select("Piso").value).toBe("f2");
    expect(previewLook().bodyColor).toBe("#4E7FC4");
  });

  it("with every floor full shows the dash and asks for a floor", () => {
    setWorld([makeFloor({ id: "f1", name: "Uno" })], crowd("f1", 6));
    create("f1");
    expect(options("Piso")).toEqual([
      ["—", "", false],
      ["Uno (lleno)", "f1", true],
    ]);
    typeInto(input("Nombre"), "Ana");
    save();
    expect(messages()).toEqual(["Elige un piso.", "Indica la carpeta permitida."]);
  });

  it("reports a floor that filled up while the dialog was open", () => {
    setWorld([makeFloor({ id: "f1", name: "Uno" })], crowd("f1", 5));
    create("f1");
    typeInto(input("Nombre"), "Ana");
    run(() => appStore.setState((s) => ({ agents: { ...s.agents, late: makeAgent({ id: "late", floorId: "f1" }) } })));
    expect(options("Piso")).toEqual([["Uno (lleno)", "f1", true]]);
    save();
    expect(messages()).toEqual(["Ese piso está lleno."]);
    expect(calls).toEqual([]);
  });

  it("sends createAgent with the trimmed name, the model record and the folders split at semicolons, then closes", () => {
    setWorld([makeFloor({ id: "f1", name: "Uno", rootPath: "C:\\dev\\uno" })], []);
    create("f1");
    typeInto(input("Nombre"), "  Ana  ");
    choose(select("Modelo"), "haiku");
    typeInto(input("Carpeta permitida"), " C:\\dev\\uno ; ;D:\\datos;  ");
    typeInto(prompt(), "  Hola\n");
    save();
    expect(calls).toEqual([
      [
        "createAgent",
        [
          {
            floorId: "f1",
            name: "Ana",
            role: "developer",
            systemPrompt: "  Hola\n",
            model: { provider: "anthropic", model: "haiku" },
            allowedPaths: ["C:\\dev\\uno", "D:\\datos"],
            permissions: rolePermissions("auto", "ask"),
            look: { bodyColor: "#2F4B7C", headShape: "round", skinTone: "#F5DCC6", accessory: "cap", accent: "#EF9F27" },
          },
        ],
      ],
    ]);
    expect(closed).toHaveBeenCalledOnce();
  });
});

describe("validation", () => {
  it("shows no message before the first press, then every message, following each change", () => {
    setWorld([makeFloor({ id: "f1", name: "Uno" })], []);
    create("f1");
    typeInto(input("Carpeta permitida"), "  ");
    choose(select("Modelo"), "ollama");
    expect(input("Modelo de Ollama").value).toBe("qwen2.5-coder:7b");
    expect([...root().querySelectorAll("datalist option")].map((o) => o.getAttribute("value"))).toEqual([
      "qwen2.5-coder:7b",
      "llama3.1:8b",
      "mistral:7b",
    ]);
    typeInto(input("Modelo de Ollama"), " ");
    expect(messages()).toEqual([]);
    expect(submitButton().disabled).toBe(false);
    save();
    expect(messages()).toEqual(["Escribe un nombre.", "Indica el modelo de Ollama.", "Indica la carpeta permitida."]);
    expect(submitButton().disabled).toBe(true);
    typeInto(input("Nombre"), "Ana");
    typeInto(input("Modelo de Ollama"), " llama3.1:8b ");
    expect(messages()).toEqual(["Indica la carpeta permitida."]);
    typeInto(input("Carpeta permitida"), "C:\\x");
    expect(messages()).toEqual([]);
    save();
    expect(calls[0][1][0]).toMatchObject({ model: { provider: "ollama", model: "llama3.1:8b" } });
  });

  it("keeps the Ollama model text while another model is chosen", () => {
    setWorld([makeFloor({ id: "f1" })], []);
    create("f1");
    choose(select("Modelo"), "ollama");
    typeInto(input("Modelo de Ollama"), "mistral:7b");
    choose(select("Modelo"), "opus");
    expect(root().textContent).not.toContain("Modelo de Ollama");
    choose(select("Modelo"), "ollama");
    expect(input("Modelo de Ollama").value).toBe("mistral:7b");
  });
});

describe("coupled fields", () => {
  const floors = [
    makeFloor({ id: "f1", name: "Uno", level: 1, rootPath: "C:\\dev\\uno" }),
    makeFloor({ id: "f2", name: "Dos", level: 2, rootPath: "C:\\dev\\dos" }),
    makeFloor({ id: "f3", name: "Tres", level: 3, rootPath: "" }),
  ];

  it("lets the folder follow the floor until the user writes other folders", () => {
    setWorld(floors, []);
    create("f1");
    expect(input("Carpeta permitida").value).toBe("C:\\dev\\uno");
    choose(select("Piso"), "f2");
    expect(input("Carpeta permitida").value).toBe("C:\\dev\\dos");
    choose(select("Piso"), "f3");
    expect(input("Carpeta permitida").value).toBe("");
    choose(select("Piso"), "f1");
    expect(input("Carpeta permitida").value).toBe("C:\\dev\\uno");
    typeInto(input("Carpeta permitida"), "C:\\dev\\uno; D:\\extra");
    choose(select("Piso"), "f2");
    expect(input("Carpeta permitida").value).toBe("C:\\dev\\uno; D:\\extra");
    typeInto(input("Carpeta permitida"), "  ");
    choose(select("Piso"), "f1");
    expect(input("Carpeta permitida").value).toBe("C:\\dev\\uno");
  });

  it("replaces permissions, prompt and model by the new role's, keeping name, floor, folders and look", () => {
    setWorld(floors, []);
    create("f2");
    typeInto(input("Nombre"), "Ana");
    typeInto(input("Carpeta permitida"), "D:\\propia");
    press(root().querySelector('[role="radiogroup"][aria-label="Cuerpo"] [aria-label="#C2456B"]'));
    choose(permissionSelect("Leer archivos"), "deny");
    choose(select("Modelo"), "opus");
    typeInto(prompt(), "mi prompt");
    choose(select("Rol"), "support");
    expect(select("Modelo").value).toBe("haiku");
    expect(prompt().value).toBe(builtInRoles.support.prompt);
    expect(permissions()["Leer archivos"]).toBe("auto");
    expect(permissions()["Escribir archivos"]).toBe("auto");
    expect(permissions()["Ejecutar comandos"]).toBe("deny");
    expect([input("Nombre").value, select("Piso").value, input("Carpeta permitida").value, previewLook().bodyColor]).toEqual([
      "Ana",
      "f2",
      "D:\\propia",
      "#C2456B",
    ]);
  });

  it("takes an Ollama model from a role, and offers the store's roles without archived ones", () => {
    const local: Role = { ...builtInRoles.developer, key: "local", label: "Local", icon: "🦙", model: { provider: "ollama", model: "llama3.1:8b" } };
    const old: Role = { ...builtInRoles.qa, archived: true };
    run(() => appStore.setState({ roles: { developer: builtInRoles.developer, local, qa: old } }));
    setWorld(floors, []);
    create("f1");
    // The built-in roles stay on offer beside the stored ones; the archived one is not offered.
    expect(options("Rol").map(([label]) => label)).toEqual([
      "📋 Gerente",
      "💻 Desarrollo",
      "🎨 Diseño",
      "🎧 Soporte",
      "✍️ Contenido",
      "💰 Finanzas",
      "🔎 Investigación",
      "🦙 Local",
    ]);
    choose(select("Rol"), "local");
    expect(select("Modelo").value).toBe("ollama");
    expect(input("Modelo de Ollama").value).toBe("llama3.1:8b");
  });

  it("never offers Automático outside the allowed folders", () => {
    setWorld(floors, []);
    create("f1");
    expect([...permissionSelect("Fuera de la carpeta").options].map((o) => o.textContent)).toEqual(["Preguntar", "Denegar"]);
    expect([...permissionSelect("Acceso a red").options].map((o) => o.textContent)).toEqual(["Automático", "Preguntar", "Denegar"]);
  });
});

describe("the look", () => {
  it("changes one field per control and shows each change in the preview", () => {
    create();
    const start = previewLook();
    press(root().querySelector('[aria-label="Piel"] [aria-label="#8D5A3B"]'));
    press(root().querySelector('[aria-label="Acento"] [aria-label="#3A6EA5"]'));
    choose(select("Cabeza"), "tall");
    choose(select("Accesorio"), "headphones");
    expect(previewLook()).toEqual({ ...start, skinTone: "#8D5A3B", accent: "#3A6EA5", headShape: "tall", accessory: "headphones" });
    expect(root().querySelector('[aria-label="Piel"] [aria-checked="true"]')?.getAttribute("aria-label")).toBe("#8D5A3B");
    expect(options("Cabeza").map(([label]) => label)).toEqual(["Redonda", "Cuadrada", "Alta"]);
    expect(options("Accesorio").map(([label]) => label)).toEqual(["Ninguno", "Gorra", "Gafas", "Audífonos", "Gorro"]);
  });

  it("draws every field afresh with 🎲 Aleatorio", () => {
    create();
    const draws = [0.99, 0.5, 0.2, 0.7, 0.0];
    vi.spyOn(Math, "random").mockImplementation(() => draws.shift() ?? 0);
    press(buttonNamed(root(), "🎲 Aleatorio"));
    expect(previewLook()).toEqual({ bodyColor: "#2C2C2A", headShape: "box", skinTone: "#F1CBA5", accessory: "headphones", accent: "#EF9F27" });
  });
});

describe("editing", () => {
  const agent = makeAgent({
    id: "a1",
    floorId: "f1",
    name: "Lucía",
    role: "qa",
    model: { provider: "ollama", model: "llama3.1:8b" },
    allowedPaths: ["C:\\dev\\uno", "D:\\datos"],
    systemPrompt: "propio",
  });

  it("sends all seven fields without the floor even when only the look changed", () => {
    setWorld([makeFloor({ id: "f1", name: "Uno" })], [agent, ...crowd("f1", 5, 1)]);
    edit("a1");
    expect(select("Piso").disabled).toBe(true);
    expect(options("Piso")).toEqual([["Uno (lleno)", "f1", false]]);
    expect(field(root(), "Carpeta permitida").querySelector(".field-label")?.textContent).toBe(
      "Carpeta permitida (varias: separadas por ;)",
    );
    expect(input("Carpeta permitida").value).toBe("C:\\dev\\uno; D:\\datos");
    expect(root().querySelector(".dialog-note")?.textContent).toBe(
      "Cambiar modelo, prompt, permisos o nombre reinicia su sesión; cambiar la carpeta la empieza de cero.",
    );
    choose(select("Accesorio"), "beanie");
    press(buttonNamed(root(), "Guardar cambios"));
    expect(calls).toEqual([
      [
        "updateAgent",
        [
          "a1",
          {
            name: "Lucía",
            role: "qa",
            systemPrompt: "propio",
            model: { provider: "ollama", model: "llama3.1:8b" },
            allowedPaths: ["C:\\dev\\uno", "D:\\datos"],
            permissions: agent.permissions,
            look: { ...agent.look, accessory: "beanie" },
          },
        ],
      ],
    ]);
    expect(Object.keys(calls[0][1][1] as object)).not.toContain("floorId");
  });

  it("offers the agent's own archived role and replaces the edited fields when the role changes", () => {
    run(() => appStore.setState({ roles: { qa: { ...builtInRoles.qa, archived: true }, developer: builtInRoles.developer } }));
    setWorld([makeFloor({ id: "f1" })], [agent]);
    edit("a1");
    expect(options("Rol").map(([label]) => label)).toContain("🧪 Pruebas");
    choose(select("Rol"), "developer");
    expect([select("Modelo").value, prompt().value]).toEqual(["sonnet", builtInRoles.developer.prompt]);
  });

  it("shows the record's own permission and model and saves them untouched", () => {
    const own = makeAgent({
      id: "a2",
      floorId: "f1",
      allowedPaths: ["C:\\dev\\uno"],
      model: { provider: "anthropic", model: "claude-sonnet-4-5" },
      permissions: { readFiles: "auto", writeFiles: "auto", runCommands: "ask", network: "ask", outsideAllowedPaths: "auto" },
    });
    setWorld([makeFloor({ id: "f1" })], [own]);
    edit("a2");
    expect(permissionSelect("Fuera de la carpeta").value).toBe("auto");
    expect(permissionSelect("Fuera de la carpeta").selectedOptions[0].textContent).toBe("Automático");
    expect(select("Modelo").value).toBe("claude-sonnet-4-5");
    expect(select("Modelo").selectedOptions[0].textContent).toBe("claude-sonnet-4-5");
    // Another choice and back: the record's values stay on offer.
    choose(permissionSelect("Fuera de la carpeta"), "ask");
    choose(select("Modelo"), "opus");
    choose(permissionSelect("Fuera de la carpeta"), "auto");
    choose(select("Modelo"), "claude-sonnet-4-5");
    save();
    expect(calls[0][1][1]).toMatchObject({ model: own.model, permissions: own.permissions });
  });

  it.each([
    ["retired elsewhere", (a: Agent) => ({ [a.id]: { ...a, status: "retired" as const } })],
    ["gone from a new snapshot", () => ({})],
  ])("says the agent no longer exists when it is %s while the editor is open, and sends nothing", (_, after) => {
    setWorld([makeFloor({ id: "f1", name: "Uno" })], [agent]);
    edit("a1");
    typeInto(input("Nombre"), "Lucía Pérez");
    run(() => appStore.setState({ agents: after(agent) }));
    expect(root().textContent).toBe("Ese agente ya no existe.");
    expect(root().querySelector("form")).toBeNull();
    expect(calls).toEqual([]);
  });

  it("refuses a folders text with separators only: an agent needs a folder", () => {
    setWorld([makeFloor({ id: "f1", name: "Uno" })], [agent]);
    edit("a1");
    typeInto(input("Carpeta permitida"), " ; ;");
    save();
    expect(messages()).toEqual(["Indica la carpeta permitida."]);
    expect(calls).toEqual([]);
  });

  it("says the agent no longer exists when it disappears, and saves nothing", () => {
    setWorld([makeFloor({ id: "f1" })], [agent]);
    edit("a1");
    typeInto(input("Nombre"), "Lucía Pérez");
    run(() => appStore.setState({ agents: {} }));
    expect(root().textContent).toBe("Ese agente ya no existe.");
    expect(root().querySelector("form")).toBeNull();
    expect(calls).toEqual([]);
  });
});
