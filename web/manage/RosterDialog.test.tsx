import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { recordHandlers } from "../../tests/backend/recorder";
import type { TestBackend } from "../../tests/backend/testBackend";
import { settle } from "../../tests/backend/until";
import type { Snapshot } from "../core/events";
import { startSimulatorBackend, type ImportAgent, type ImportProposal } from "../core/link";
import type { FloorProject, RosterEntry } from "../core/records";
import { rolePermissions } from "../core/roles";
import { appStore } from "../core/store";
import { event, makeAgent, makeFloor, ts } from "../core/testFixtures";
import { press, run } from "../frame/testing";
import { buttonNamed, choose, dialogBox, linkedBackend, openDialog, recordingBackend, typeInto, waitFor, releasedAfterEach } from "./manageTesting";

const held = releasedAfterEach();

function makeEntry(fields: Partial<RosterEntry> & { id: string; floorId: string; name: string }): RosterEntry {
  return {
    role: "developer",
    description: "",
    systemPrompt: "",
    model: { provider: "anthropic", model: "sonnet" },
    permissions: rolePermissions("auto", "ask"),
    look: { bodyColor: "#2F4B7C", headShape: "round", skinTone: "#F5DCC6", accessory: "none", accent: "#EF9F27" },
    createdAt: ts,
    ...fields,
  };
}

const body = () => dialogBox()!.querySelector(".dialog-body")!;
const floorSelect = () => body().querySelector<HTMLSelectElement>('select[aria-label="Piso"]')!;
const countLine = () => body().querySelector(".roster-count")?.textContent;
const cards = () =>
  [...body().querySelectorAll(".roster-card")].map((card) => ({
    name: card.querySelector(".roster-name")?.textContent,
    sub: card.querySelector(".roster-sub")?.textContent,
    hired: card.classList.contains("roster-card-hired"),
    description: card.querySelector(".roster-description")?.textContent ?? "",
    button: card.querySelector("button")!,
  }));
const cardNamed = (name: string) => cards().find((card) => card.name?.endsWith(name))!;
/** Lets the link carry anything still on its way, for asserting that nothing more was sent. */
const settleLink = () =>
  act(async () => {
    await settle(100);
  });

async function linked(snapshot: Partial<Snapshot>, options: Parameters<typeof linkedBackend>[0] = {}): Promise<TestBackend> {
  const opened = await linkedBackend({
    ...options,
    snapshot: { floors: [], agents: [], messages: [], approvals: [], ...snapshot },
  });
  held.closeBackend = opened.close;
  return opened.backend;
}

describe("the roster", () => {
  it("shows a full floor's desks taken, hires and releases with the exact commands, and stays open", async () => {
    const floor = makeFloor({ id: "f1", name: "Tienda online", level: 1 });
    const working = ["a1", "a2", "a3", "a4", "a5"].map((id, i) => makeAgent({ id, floorId: "f1", deskIndex: i }));
    const paused = makeAgent({ id: "a6", floorId: "f1", deskIndex: 5, status: "paused", name: "Carla" });
    const retired = makeAgent({ id: "old", floorId: "f1", status: "retired", name: "Ana" });
    const roster = [
      makeEntry({ id: "r-zoe", floorId: "f1", name: "Zoe", role: "designer", sourceFile: "C:\\proj\\.claude\\agents/zoe.md" }),
      makeEntry({ id: "r-ana", floorId: "f1", name: "Ana", agentId: "old", model: { provider: "ollama", model: "llama3.1:8b" } }),
      makeEntry({ id: "r-bruno", floorId: "f1", name: "Bruno", agentId: "a1", role: "qa" }),
      makeEntry({ id: "r-carla", floorId: "f1", name: "Carla", agentId: "a6" }),
      makeEntry({ id: "r-elsewhere", floorId: "f2", name: "Abel" }),
    ];
    const backend = await linked({ floors: [floor], agents: [...working, paused, retired], roster });
    held.view = openDialog({ kind: "roster", floorId: "f1" });

    expect(countLine()).toBe("6/6 puestos ocupados · 4 en la plantilla");
    expect(cards().map(({ name, sub, hired }) => [name, sub, hired])).toEqual([
      ["💻 Ana", "Desarrollo · Ollama · llama3.1:8b", false],
      ["🧪 Bruno", "Pruebas · Claude Sonnet", true],
      ["💻 Carla", "Desarrollo · Claude Sonnet", true],
      ["🎨 Zoe", "Diseño · Claude Sonnet · zoe.md", false],
    ]);
    for (const name of ["Ana", "Zoe"]) {
      const { button } = cardNamed(name);
      expect([button.textContent, button.disabled, button.title]).toEqual(["Contratar", true, "No hay puestos libres"]);
    }
    const release = cardNamed("Carla").button;
    expect([release.textContent, release.title]).toEqual(["A la plantilla", "Deja de trabajar; conserva su historial"]);

    press(release);
    await waitFor(() => backend.commands.length === 1, "the release");
    expect(backend.commands).toEqual([{ name: "releaseAgent", args: ["a6"] }]);

    // The released agent frees a desk; a double press hires the entry once.
    backend.push(event({ type: "agent.retired", agentId: "a6" }));
    await waitFor(() => countLine() === "5/6 puestos ocupados · 4 en la plantilla", "the freed desk");
    expect(cardNamed("Carla").button.textContent).toBe("Contratar");
    press(cardNamed("Zoe").button);
    press(cardNamed("Zoe").button);
    expect(cardNamed("Zoe").button.disabled).toBe(true);
    expect(cardNamed("Zoe").button.title).toBe("");
    // Zoe's hire holds the one free desk until it resolves.
    expect([cardNamed("Ana").button.disabled, cardNamed("Ana").button.title]).toEqual([true, "No hay puestos libres"]);
    await waitFor(() => backend.commands.length === 2, "the hire");
    expect(backend.commands[1]).toEqual({ name: "hireAgent", args: ["r-zoe"] });

    backend.push(event({ type: "agent.created", agent: makeAgent({ id: "a7", floorId: "f1", deskIndex: 5, name: "Zoe" }) }));
    backend.push(event({ type: "roster.updated", entry: { ...roster[0], agentId: "a7" } }));
    await waitFor(() => cardNamed("Zoe").hired, "the hired entry");
    expect(cardNamed("Zoe").button.textContent).toBe("A la plantilla");
    expect(countLine()).toBe("6/6 puestos ocupados · 4 en la plantilla");
    expect(backend.commands).toHaveLength(2);
    expect(dialogBox()?.getAttribute("data-kind")).toBe("roster");
  });

  it("keeps a pressed hire pressed through unrelated roster and agent changes, until its own agent arrives", async () => {
    const floor = makeFloor({ id: "f1", name: "Tienda online", level: 1 });
    const working = ["a1", "a2", "a3", "a4"].map((id, i) => makeAgent({ id, floorId: "f1", deskIndex: i }));
    const roster = [
      makeEntry({ id: "r-zoe", floorId: "f1", name: "Zoe" }),
      makeEntry({ id: "r-ana", floorId: "f1", name: "Ana" }),
      makeEntry({ id: "r-luis", floorId: "f1", name: "Luis" }),
    ];
    const backend = await linked({ floors: [floor], agents: working, roster, roles: [] });
    held.view = openDialog({ kind: "roster", floorId: "f1" });
    press(cardNamed("Zoe").button);
    press(cardNamed("Ana").button);
    await waitFor(() => backend.commands.length === 2, "the two hires");
    // Two free desks, two hires on their way: the third entry cannot be hired.
    expect(cardNamed("Luis").button.disabled).toBe(true);

    backend.push(event({ type: "roster.updated", entry: { ...roster[2], description: "otra" } }));
    backend.push(event({ type: "agent.updated", agent: { ...working[0], name: "Otro nombre" } }));
    await waitFor(() => cardNamed("Luis").description === "otra", "the unrelated changes");
    press(cardNamed("Zoe").button);
    expect(cardNamed("Zoe").button.disabled).toBe(true);
    await settleLink();
    expect(backend.commands.map((c) => c.args)).toEqual([["r-zoe"], ["r-ana"]]);

    // Zoe's agent arrives: her hire resolved, Ana's still holds its desk, and the floor is full.
    backend.push(event({ type: "agent.created", agent: makeAgent({ id: "a5", floorId: "f1", deskIndex: 4, name: "Zoe" }) }));
    await waitFor(() => countLine() === "5/6 puestos ocupados · 3 en la plantilla", "Zoe at her desk");
    expect(cardNamed("Zoe").button.disabled).toBe(true);
    expect(cardNamed("Ana").button.disabled).toBe(true);
    expect(cardNamed("Luis").button.disabled).toBe(true);
  });

  it("offers a refused hire again at once", async () => {
    const backend = await linked(
      { floors: [makeFloor({ id: "f1", level: 1 })], roster: [makeEntry({ id: "r1", floorId: "f1", name: "Zoe" })] },
      { replyToCommand: () => ({ value: { ok: false, error: "No hay puestos libres." } }) },
    );
    held.view = openDialog({ kind: "roster", floorId: "f1" });
    press(cardNamed("Zoe").button);
    expect(cardNamed("Zoe").button.disabled).toBe(true);
    await waitFor(() => !cardNamed("Zoe").button.disabled, "the refusal");
    expect(backend.commands).toHaveLength(1);
  });

  it("offers a pressed hire again when no result came within the acknowledgement time", () => {
    vi.useFakeTimers();
    try {
      const backend = recordingBackend();
      run(() =>
        appStore.setState({
          floors: { f1: makeFloor({ id: "f1" }) },
          roster: { r1: makeEntry({ id: "r1", floorId: "f1", name: "Zoe" }) },
        }),
      );
      held.view = openDialog({ kind: "roster" });
      press(cardNamed("Zoe").button);
      expect(cardNamed("Zoe").button.disabled).toBe(true);
      run(() => vi.advanceTimersByTime(9_999));
      expect(cardNamed("Zoe").button.disabled).toBe(true);
      run(() => vi.advanceTimersByTime(1));
      expect(cardNamed("Zoe").button.disabled).toBe(false);
      expect(backend.commands).toEqual([["hireAgent", ["r1"]]]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("finds the floor of its folder once it exists, in any letter case, until a floor is picked by hand", async () => {
    const backend = await linked({
      floors: [makeFloor({ id: "f1", name: "Uno", level: 1 }), makeFloor({ id: "f2", name: "Dos", level: 2 })],
    });
    held.view = openDialog({ kind: "roster", rootPath: "C:\\Dev\\Tienda" });
    expect([...floorSelect().options].map((o) => o.textContent)).toEqual(["Dos", "Uno"]);
    expect(floorSelect().value).toBe("f2");

    backend.push(event({ type: "floor.created", floor: makeFloor({ id: "f3", name: "Tienda", level: 3, rootPath: "c:\\dev\\TIENDA" }) }));
    await waitFor(() => floorSelect().value === "f3", "the new floor");
    backend.push(event({ type: "floor.created", floor: makeFloor({ id: "f4", name: "Cuatro", level: 4 }) }));
    await waitFor(() => floorSelect().options.length === 4, "a higher floor");
    expect(floorSelect().value).toBe("f3");

    choose(floorSelect(), "f1");
    backend.push(event({ type: "floor.updated", floor: makeFloor({ id: "f3", name: "Tienda 2", level: 3, rootPath: "C:\\dev\\tienda" }) }));
    await waitFor(() => [...floorSelect().options].some((o) => o.textContent === "Tienda 2"), "the rename");
    expect(floorSelect().value).toBe("f1");

    press(buttonNamed("Importar proyecto…"));
    expect(appStore.getState().dialog).toEqual({ kind: "import", rootPath: "C:\\dev\\f1" });
    expect(dialogBox()?.querySelector<HTMLInputElement>('input[aria-label="Carpeta del proyecto"]')?.value).toBe("C:\\dev\\f1");
  });

  it("with no active floor shows no desk taken, an empty select and the empty roster", () => {
    run(() => appStore.setState({ floors: { gone: makeFloor({ id: "gone", status: "archived" }) } }));
    held.view = openDialog({ kind: "roster", floorId: "gone" });
    expect(countLine()).toBe("0/6 puestos ocupados · 0 en la plantilla");
    expect([...floorSelect().options].map((o) => o.value)).toEqual([""]);
    expect(body().textContent).toContain(
      "La plantilla está vacía. Importa el proyecto de la carpeta del piso o manda aquí a un agente desde su panel.",
    );
    press(buttonNamed("Importar proyecto…"));
    expect(appStore.getState().dialog).toEqual({ kind: "import" });
  });

  it.each([
    [{ instructions: ["CLAUDE.md", "AGENTS.md"], docs: true, skills: ["deploy", "seo"] }, "Proyecto: CLAUDE.md y AGENTS.md · índice de documentación · 2 skills (no se cargan)"],
    [{ instructions: [], docs: false, skills: [] }, "Proyecto: sin instrucciones"],
    [{ instructions: ["CLAUDE.md"], skills: ["deploy"] }, "Proyecto: CLAUDE.md · 1 skill (no se cargan)"],
    [{ instructions: "CLAUDE.md", docs: "sí", skills: "deploy" }, "Proyecto: sin instrucciones"],
  ])("tells what the floor was imported from: %j", (project, line) => {
    run(() => appStore.setState({ floors: { f1: makeFloor({ id: "f1", project: project as FloorProject }) } }));
    held.view = openDialog({ kind: "roster" });
    expect(body().querySelector(".muted-note")?.textContent).toBe(line);
  });

  it("shows what came from project files as text, never as markup", () => {
    const markup = '<img src="x" onerror="alert(1)">';
    run(() =>
      appStore.setState({
        floors: { f1: makeFloor({ id: "f1", project: { instructions: [markup] } }) },
        roster: { r1: makeEntry({ id: "r1", floorId: "f1", name: markup, description: `<b>${markup}</b>`, sourceFile: `C:\\p\\${markup}` }) },
      }),
    );
    held.view = openDialog({ kind: "roster" });
    expect(body().querySelector("img, b")).toBeNull();
    expect(cards()[0].name).toBe(`💻 ${markup}`);
    expect(body().querySelector(".roster-description")?.textContent).toBe(`<b>${markup}</b>`);
  });
});

// ---------------------------------------------------------------------------

const agentFile = (fields: Partial<ImportAgent> & { file: string; name: string }): ImportAgent => ({
  role: "developer",
  model: { provider: "anthropic", model: "sonnet" },
  description: "",
  ...fields,
});

const proposal: ImportProposal = {
  rootPath: "C:\\dev\\tienda",
  floorName: "Tienda",
  instructions: ["CLAUDE.md", "AGENTS.md"],
  docs: ["docs/a.md", "docs/b.md", "README.md"],
  skills: ["deploy", "seo"],
  agents: [
    agentFile({ file: ".claude/agents/nuevo.md", name: "Nuevo", role: "qa", fileModel: "claude-opus-4", description: "Prueba todo" }),
    agentFile({ file: ".claude/agents/igual.md", name: "Igual", existingId: "r1", changed: false }),
    agentFile({ file: ".claude/agents/cambiado.md", name: "Cambiado", existingId: "r2", changed: true, fileModel: "sonnet" }),
  ],
};

const folderInput = () => body().querySelector<HTMLInputElement>('input[aria-label="Carpeta del proyecto"]')!;
const readButton = () => body().querySelector<HTMLButtonElement>('form button[type="submit"]')!;
const agentRows = () =>
  [...body().querySelectorAll<HTMLLabelElement>(".import-agent")].map((row) => ({
    row,
    ticked: row.querySelector("input")!.checked,
    text: row.textContent,
  }));
const heading = () => body().querySelector(".import-heading")?.textContent;

describe("the project import", () => {
  it("reads a folder, ticks new and changed agents, and imports the chosen parts in tick order", async () => {
    const backend = await linked({}, { replyToQuery: (call) => (call.name === "importPreview" ? { value: proposal } : "no-value") });
    held.view = openDialog({ kind: "import" });
    expect(folderInput().value).toBe("C:\\dev\\");
    typeInto(folderInput(), "  C:\\dev\\tienda  ");
    press(readButton());
    await waitFor(() => heading() !== undefined, "the preview");
    expect(backend.queries).toEqual([{ name: "importPreview", argument: "C:\\dev\\tienda" }]);

    expect(heading()).toBe("Agentes (2 de 3)");
    expect(agentRows().map(({ ticked, text }) => [ticked, text])).toEqual([
      [true, "🧪 Nuevo Pruebas · Claude Sonnet (el archivo dice claude-opus-4)Prueba todo"],
      [false, "💻 Igual Desarrollo · Claude Sonnetya en la plantilla"],
      [true, "💻 Cambiado Desarrollo · Claude Sonnetcambiado en el proyecto"],
    ]);
    expect(body().querySelector(".import-tag-changed")?.textContent).toBe("cambiado en el proyecto");
    const checks = [...body().querySelectorAll<HTMLLabelElement>(".check-line")].map((line) => line.textContent);
    expect(checks).toEqual([
      "Instrucciones del piso: CLAUDE.md y AGENTS.md (todos los agentes del piso las leen)",
      "Índice de documentación: 3 archivos .md (no se copian; los agentes saben dónde buscar)",
    ]);
    expect(body().textContent).toContain("Skills del proyecto (se listan, no se cargan): deploy, seo");
    expect(body().querySelector<HTMLInputElement>(".import-target input")?.value).toBe("Tienda");

    // A click anywhere on a row ticks or unticks it; the order is the order of ticking.
    press(agentRows()[0].row.querySelector(".import-agent-name"));
    press(agentRows()[1].row);
    press(agentRows()[0].row);
    expect(heading()).toBe("Agentes (3 de 3)");
    typeInto(body().querySelector<HTMLInputElement>(".import-target input"), "  Tienda nueva  ");
    press(body().querySelector('[aria-label="#5FA36A"]'));
    press(body().querySelectorAll<HTMLInputElement>(".check-line input")[1]);
    press(buttonNamed("Importar"));
    await waitFor(() => backend.commands.length === 1, "the import");

    expect(backend.commands[0]).toEqual({
      name: "importProject",
      args: [
        {
          rootPath: "C:\\dev\\tienda",
          floorName: "Tienda nueva",
          color: "#5FA36A",
          agents: [".claude/agents/cambiado.md", ".claude/agents/igual.md", ".claude/agents/nuevo.md"],
          instructions: true,
          docs: false,
        },
      ],
    });
    // The roster opens on the new floor's folder, so it shows that floor as soon as it is created.
    expect(appStore.getState().dialog).toEqual({ kind: "roster", rootPath: "C:\\dev\\tienda" });
    backend.push(event({ type: "floor.created", floor: makeFloor({ id: "f9", name: "Tienda nueva", level: 1, rootPath: "C:\\dev\\Tienda" }) }));
    backend.push(event({ type: "floor.created", floor: makeFloor({ id: "f10", name: "Otro", level: 2 }) }));
    await waitFor(() => floorSelect().options.length === 2, "the floors");
    expect(floorSelect().value).toBe("f9");
  });

  it("sends the proposed name for an empty one, and only the docs with no agent ticked", async () => {
    const backend = recordingBackend();
    held.view = openDialog({ kind: "import", rootPath: "C:\\dev\\tienda" });
    press(readButton());
    await backend.queries[0].answer(proposal);
    expect(readButton().textContent).toBe("Ver qué hay");
    typeInto(body().querySelector<HTMLInputElement>(".import-target input"), "   ");
    for (const { row, ticked } of agentRows()) if (ticked) press(row);
    press(body().querySelectorAll<HTMLInputElement>(".check-line input")[0]);
    press(body().querySelectorAll<HTMLInputElement>(".check-line input")[1]);
    expect(buttonNamed("Importar")?.disabled).toBe(true);
    press(body().querySelectorAll<HTMLInputElement>(".check-line input")[1]);
    press(buttonNamed("Importar"));
    expect(backend.commands).toEqual([
      ["importProject", [{ rootPath: "C:\\dev\\tienda", floorName: "Tienda", color: "#C2456B", agents: [], instructions: false, docs: true }]],
    ]);
  });

  it("brings a folder that a floor uses onto that floor, without name or colour", async () => {
    const backend = recordingBackend();
    held.view = openDialog({ kind: "import" });
    press(readButton());
    // A colour chosen for an earlier, new-floor reading does not travel with an existing floor's import.
    await backend.queries[0].answer({ ...proposal, instructions: [], docs: [], skills: [], agents: [] });
    press(body().querySelector('[aria-label="#7F77DD"]'));
    expect(body().textContent).toContain("No hay agentes en .claude/agents.");
    expect(body().textContent).toContain("Instrucciones del piso: no hay CLAUDE.md ni AGENTS.md (todos los agentes del piso las leen)");
    expect(buttonNamed("Importar")?.disabled).toBe(true);

    press(readButton());
    await backend.queries[1].answer({ ...proposal, floorId: "f1", floorName: "Tienda online" });
    expect(body().querySelector(".import-existing")?.textContent).toBe("Va al piso existente Tienda online (usa esa carpeta).");
    expect(body().querySelector(".import-existing strong")?.textContent).toBe("Tienda online");
    expect(body().querySelector(".import-target")).toBeNull();
    press(buttonNamed("Importar"));
    expect(backend.commands[0][1]).toEqual([
      {
        rootPath: "C:\\dev\\tienda",
        floorName: "Tienda online",
        color: "#C2456B",
        agents: [".claude/agents/nuevo.md", ".claude/agents/cambiado.md"],
        instructions: true,
        docs: true,
      },
    ]);
    expect(appStore.getState().dialog).toEqual({ kind: "roster", floorId: "f1" });
  });

  it("reads one folder at a time, and needs three characters", async () => {
    const backend = recordingBackend();
    held.view = openDialog({ kind: "import" });
    typeInto(folderInput(), " C: ");
    expect(readButton().disabled).toBe(true);
    typeInto(folderInput(), "C:\\");
    press(readButton());
    expect([readButton().textContent, readButton().disabled]).toEqual(["Leyendo…", true]);
    run(() => folderInput().form!.requestSubmit());
    expect(backend.queries).toHaveLength(1);
    await backend.queries[0].answer(proposal);
    expect([readButton().textContent, readButton().disabled]).toEqual(["Ver qué hay", false]);

    // A failed reading clears the earlier preview and shows its message.
    press(readButton());
    await backend.queries[1].answer({ error: "El backend no respondió." });
    expect(body().querySelector(".error-line")?.textContent).toBe("El backend no respondió.");
    expect(heading()).toBeUndefined();

    // Closed while reading: the answer is dropped.
    press(readButton());
    run(() => appStore.getState().openDialog(null));
    await backend.queries[2].answer(proposal);
    expect(dialogBox()).toBeNull();
  });

  it.each([
    ["the simulator", "El importador necesita el backend (server/)."],
    ["a lost backend", "Sin conexión con el backend."],
  ])("shows the message of %s in red", async (source, message) => {
    const simulator = source === "the simulator" ? startSimulatorBackend(recordHandlers().handlers) : null;
    try {
      held.view = openDialog({ kind: "import" });
      press(readButton());
      await waitFor(() => body().querySelector(".error-line") !== null, "the message");
      expect(body().querySelector(".error-line")?.textContent).toBe(message);
    } finally {
      simulator?.close();
    }
  });

  it("shows agent files' texts as text, never as markup", async () => {
    const backend = recordingBackend();
    const markup = '<img src="x" onerror="alert(1)">';
    held.view = openDialog({ kind: "import" });
    press(readButton());
    await backend.queries[0].answer({
      ...proposal,
      floorName: markup,
      instructions: [markup],
      skills: [markup],
      agents: [agentFile({ file: markup, name: markup, description: markup, fileModel: markup })],
    });
    expect(body().querySelector("img")).toBeNull();
    expect(agentRows()[0].text).toContain(markup);
  });
});
