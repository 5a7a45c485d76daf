import { describe, expect, it, vi } from "vitest";
import type { Message } from "../core/records";
import { builtInRoles } from "../core/roles";
import { makeAgent, makeFloor, makeTask } from "../core/testFixtures";
import { foldForSearch, messageExcerpt, searchLimits, searchResults, storedMessageMatcher, type SearchInput } from "./searchResults";

const input: SearchInput = {
  floors: {
    shop: makeFloor({ id: "shop", name: "Tienda online", level: 2, rootPath: "C:\\dev\\tienda" }),
    app: makeFloor({ id: "app", name: "App móvil", level: 1, rootPath: "C:\\dev\\movil" }),
    old: makeFloor({ id: "old", name: "Tienda vieja", level: 3, status: "archived" }),
  },
  agents: {
    a1: makeAgent({ id: "a1", floorId: "shop", name: "Lucía", role: "designer" }),
    a2: makeAgent({ id: "a2", floorId: "app", name: "Tomas", role: "developer" }),
    a3: makeAgent({ id: "a3", floorId: "shop", name: "Lucio", status: "retired" }),
    a4: makeAgent({ id: "a4", floorId: "gone", name: "Lucas" }),
  },
  tasks: {
    t1: makeTask({ id: "t1", floorId: "shop", title: "Portada de la tienda", description: "" }),
    t2: makeTask({ id: "t2", floorId: "app", title: "Login", description: "Pantalla de acceso para la tienda", status: "cancelled" }),
    t3: makeTask({ id: "t3", floorId: "nowhere", title: "Revisar la tienda", description: "" }),
  },
  messages: [],
  roles: {},
  selectedFloorId: "shop",
};

const message = (id: string, text: string, fields: Partial<Message> = {}): Message => ({
  id,
  agentId: "a1",
  role: "agent",
  text,
  ts: "2026-12-13T09:07:00",
  ...fields,
});

function act() {
  return { openDialog: vi.fn(), enterFloor: vi.fn(), selectAgent: vi.fn() };
}

const listed = (text: string, extra: Partial<SearchInput> = {}, answer: Message[] = []) =>
  searchResults(text, { ...input, ...extra }, answer, act()).map((r) => [r.kind, r.title, r.detail]);

describe("foldForSearch", () => {
  it.each([
    ["Diseño", "diseno"],
    ["ÁRBOL àä", "arbol aa"],
    ["Cafe\u0301", "cafe"],
  ])("%s folds to %s", (text, folded) => expect(foldForSearch(text)).toBe(folded));
});

describe("what a query lists", () => {
  it("an empty or blank text gives the ten actions in order", () => {
    expect(listed("   ").map(([, title]) => title)).toEqual([
      "Nuevo agente",
      "Aprobaciones pendientes",
      "Tareas",
      "Reporte de hoy",
      "Economía: nómina, balance y movimientos",
      "Plantilla del piso",
      "Importar proyecto",
      "Roles",
      "Historial",
      "Nuevo piso",
    ]);
  });

  it("finds floors (active only, by name or folder), agents, tasks and then actions, in that order", () => {
    expect(listed("TIENDA")).toEqual([
      ["Piso", "Tienda online", "C:\\dev\\tienda"],
      ["Tarea", "Portada de la tienda", "Tienda online"],
      ["Tarea", "Revisar la tienda", undefined],
    ]);
    expect(listed("movil")).toEqual([["Piso", "App móvil", "C:\\dev\\movil"]]);
  });

  it("matches names and role labels without their accents, both ways, and leaves retired agents out", () => {
    expect(listed("lucia")).toEqual([["Agente", "🎨 Lucía", "Diseño · Tienda online"]]);
    expect(listed("Tomás")).toEqual([["Agente", "💻 Tomas", "Desarrollo · App móvil"]]);
    expect(listed("diseno").map(([kind, title]) => `${kind}:${title}`)).toEqual(["Agente:🎨 Lucía"]);
    expect(listed("luc").map(([, title, detail]) => `${title}|${detail}`)).toEqual(["🎨 Lucía|Diseño · Tienda online", "💻 Lucas|Desarrollo · "]);
  });

  it("names and matches roles as the given roles have them", () => {
    const roles = { designer: { ...builtInRoles.designer, label: "Arte", icon: "🦄" } };
    expect(listed("arte", { roles })).toEqual([["Agente", "🦄 Lucía", "Arte · Tienda online"]]);
    expect(listed("diseño", { roles })).toEqual([]);
  });

  it("lists matching actions last", () => {
    expect(listed("tareas")).toEqual([["Acción", "Tareas", undefined]]);
    expect(listed("nuevo").map(([, title]) => title)).toEqual(["Nuevo agente", "Nuevo piso"]);
  });

  it("nothing for a text that matches nothing", () => {
    expect(listed("zzz")).toEqual([]);
  });
});

describe("messages", () => {
  it("lists the backend's answer newest first, then the store's, each once, with the sender and time", () => {
    const stored = [message("m1", "la portada va bien"), message("m2", "¿y la portada?", { role: "user" }), message("m9", "otra cosa")];
    const answer = [message("m0", "portada antigua", { agentId: "ghost" }), message("m1", "la portada va bien")];
    expect(listed("portada", { messages: stored, tasks: {} }, answer)).toEqual([
      ["Mensaje", "Lucía: …la portada va bien…", "09:07"],
      ["Mensaje", "?: …portada antigua…", "09:07"],
      ["Mensaje", "Tú → Lucía: …¿y la portada?…", "09:07"],
    ]);
  });

  it("stops at 20 messages and 60 results, cutting the actions first", () => {
    const many = Array.from({ length: 30 }, (_, i) => message(`m${i}`, `nota ${i}`));
    const messages = listed("nota", { messages: many });
    expect(messages).toHaveLength(20);
    expect(messages[0]![1]).toBe("Lucía: …nota 29…");
    const agents = Object.fromEntries(Array.from({ length: 58 }, (_, i) => [`x${i}`, makeAgent({ id: `x${i}`, floorId: "shop", name: `Nuevo ${i}` })]));
    const results = listed("nuevo", { agents, messages: [message("mm", "nuevo encargo")] });
    expect(results).toHaveLength(60);
    expect(results.at(-1)).toEqual(["Acción", "Nuevo agente", undefined]);
    expect(results.filter(([kind]) => kind === "Acción")).toHaveLength(1);
  });

  it("cuts the excerpt from the original text around the match, with blanks collapsed", () => {
    const before = "a".repeat(50);
    const after = "b".repeat(100);
    expect(messageExcerpt(`${before}PORTADA${after}`, "portada")).toBe(`${"a".repeat(40)}PORTADA${"b".repeat(73)}`);
    expect(messageExcerpt("hola\n\n  mundo   portada", "portada")).toBe("hola mundo portada");
    // Decomposed accents before the match: the folded text is shorter, the cut must not shift.
    const decomposed = "e\u0301".repeat(30) + "x".repeat(15) + "MATCH" + "y".repeat(90);
    // 40 units before the match would start on an accent mark: the cut starts at the next whole letter.
    expect(messageExcerpt(decomposed, "match")).toBe("e\u0301".repeat(12) + "x".repeat(15) + "MATCH" + "y".repeat(75));
  });
});

describe("the stored chat as the palette searches it", () => {
  const line = (i: number, text: string): Message => ({ id: `m${i}`, agentId: "a1", role: "agent", text, ts: "2026-12-13T10:00:00" });
  const chat = Array.from({ length: 500 }, (_, i) => line(i, i % 10 === 0 ? `portada ${i}` : `otra cosa ${i}`));

  it("keeps the newest matches, oldest first, and gives the same list back while new lines do not match", () => {
    const match = storedMessageMatcher();
    const first = match(" Portada ", chat);
    expect(first.map((m) => m.id)).toEqual(Array.from({ length: searchLimits.messages }, (_, i) => `m${300 + i * 10}`));
    const longer = [...chat, line(500, "nada que ver"), line(501, "tampoco")];
    expect(match("portada", longer)).toBe(first);
    const withMatch = [...longer, line(502, "La PORTADA nueva")];
    const next = match("portada", withMatch);
    expect(next.map((m) => m.id)).toEqual([...first.slice(1).map((m) => m.id), "m502"]);
  });

  it("searches the whole list again when it was replaced rather than grown, or the text changed", () => {
    const match = storedMessageMatcher();
    match("portada", chat);
    const replaced = [line(900, "portada de otra conexión"), line(901, "sin más")];
    expect(match("portada", replaced).map((m) => m.id)).toEqual(["m900"]);
    expect(match("conexion", replaced).map((m) => m.id)).toEqual(["m900"]);
    expect(match("más", replaced).map((m) => m.id)).toEqual(["m901"]);
  });
});

describe("choosing", () => {
  it("a floor enters it and closes; an agent enters its floor, selects it and closes; a task opens the board on its floor, on that task", () => {
    const actions = act();
    const results = searchResults("lucía", input, [], actions);
    results[0]!.run();
    expect(actions.enterFloor).toHaveBeenCalledWith("shop");
    expect(actions.selectAgent).toHaveBeenCalledWith("a1");
    expect(actions.openDialog).toHaveBeenLastCalledWith(null);
    const task = searchResults("portada", input, [], actions)[0]!;
    task.run();
    expect(actions.openDialog).toHaveBeenLastCalledWith({ kind: "tasks", floorId: "shop", taskId: "t1" });
  });

  it("a message of an agent that is gone only closes", () => {
    const actions = act();
    searchResults("hola", { ...input, messages: [message("m1", "hola", { agentId: "ghost" })] }, [], actions)[0]!.run();
    expect(actions.enterFloor).not.toHaveBeenCalled();
    expect(actions.openDialog).toHaveBeenCalledWith(null);
  });

  it("the new-agent and roster actions take the selected floor; the others none", () => {
    const actions = act();
    for (const result of searchResults("", input, [], actions)) result.run();
    expect(actions.openDialog.mock.calls.map(([request]) => request)).toEqual([
      { kind: "createAgent", floorId: "shop" },
      { kind: "approvals" },
      { kind: "tasks" },
      { kind: "report" },
      { kind: "economy" },
      { kind: "roster", floorId: "shop" },
      { kind: "import" },
      { kind: "roles" },
      { kind: "history" },
      { kind: "createFloor" },
    ]);
  });
});
