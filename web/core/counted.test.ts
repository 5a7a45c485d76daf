import { describe, expect, it } from "vitest";
import { summaryNotice } from "../desktop/notificationGate";
import { undoButtonLabel } from "../desktop/safekeeping";
import { floorsCreated, projectFacts } from "../desktop/setupPaths";
import { cancelledTasksLine, docsIndexLine, floorProjectLine, projectParts, retiredAgentsLine } from "../manage/floorForm";
import type { ImportAgent, ImportProposal } from "./link";
import { countForm, counted } from "./counted";

describe("counted", () => {
  it.each([
    [0, "0 agentes"],
    [1, "1 agente"],
    [2, "2 agentes"],
    [9999, "9999 agentes"],
    [12345, "12.345 agentes"],
    [1234567, "1.234.567 agentes"],
  ])("%i → %s", (count, text) => {
    expect(counted(count, "agente", "agentes")).toBe(text);
  });

  it("gives the form alone for a word or verb that stands apart from the number", () => {
    expect([0, 1, 2].map((n) => countForm(n, "Se retira", "Se retiran"))).toEqual(["Se retiran", "Se retira", "Se retiran"]);
  });
});

const several = <T>(count: number, item: (index: number) => T): T[] => Array.from({ length: count }, (_, index) => item(index));

const proposal = (agents: number, docs: number): ImportProposal => ({
  rootPath: "/home/ana/dev/web",
  floorName: "web",
  instructions: [],
  docs: several(docs, (i) => `doc-${i}.md`),
  skills: [],
  agents: several(agents, (i) => ({ file: `a${i}.md` }) as ImportAgent),
});

const notices = (count: number) => several(count, (i) => ({ agentId: `a${i}`, title: `Aviso ${i}`, body: "" }));

// Every text of the page that shows a count, at 0, 1, 2 and a count with a thousands separator.
const countedTexts: ReadonlyArray<readonly [string, (count: number) => string, readonly [string, string, string, string]]> = [
  [
    "the undo button",
    undoButtonLabel,
    ["Deshacer 0 cambios", "Deshacer 1 cambio", "Deshacer 2 cambios", "Deshacer 12.345 cambios"],
  ],
  [
    "the notification summary",
    (n) => summaryNotice(notices(n)).title,
    ["0 avisos nuevos", "1 aviso nuevo", "2 avisos nuevos", "12.345 avisos nuevos"],
  ],
  [
    "a found project's agents in the setup",
    (n) => projectFacts({ name: "web", rootPath: "/home/ana/dev/web", agents: n, instructions: [], docs: false }),
    ["", "1 agente", "2 agentes", "12.345 agentes"],
  ],
  ["the floors the setup made", floorsCreated, ["0 pisos creados", "1 piso creado", "2 pisos creados", "12.345 pisos creados"]],
  [
    "a new floor's project agents",
    (n) => projectParts(proposal(n, 0)).join(" · "),
    ["", "1 agente (a la plantilla)", "2 agentes (a la plantilla)", "12.345 agentes (a la plantilla)"],
  ],
  [
    "a new floor's project documents",
    (n) => projectParts(proposal(0, n)).join(" · "),
    ["", "índice de 1 documento", "índice de 2 documentos", "índice de 12.345 documentos"],
  ],
  [
    "the import's documentation box",
    (n) => docsIndexLine(n).replace(/ \(no se copian.*$/, ""),
    [
      "Índice de documentación: 0 archivos .md",
      "Índice de documentación: 1 archivo .md",
      "Índice de documentación: 2 archivos .md",
      "Índice de documentación: 12.345 archivos .md",
    ],
  ],
  [
    "the roster's project skills",
    (n) => floorProjectLine({ instructions: ["CLAUDE.md"], skills: several(n, (i) => `skill-${i}`) }),
    [
      "Proyecto: CLAUDE.md",
      "Proyecto: CLAUDE.md · 1 skill (no se cargan)",
      "Proyecto: CLAUDE.md · 2 skills (no se cargan)",
      "Proyecto: CLAUDE.md · 12.345 skills (no se cargan)",
    ],
  ],
  [
    "the agents archiving retires",
    (n) => retiredAgentsLine(several(n, (i) => `A${i}`)).replace(/:.*$/, ""),
    ["No tiene agentes.", "Se retira 1 agente", "Se retiran 2 agentes", "Se retiran 12.345 agentes"],
  ],
  [
    "the tasks archiving cancels",
    cancelledTasksLine,
    ["No tiene tareas abiertas.", "Se cancela 1 tarea abierta.", "Se cancelan 2 tareas abiertas.", "Se cancelan 12.345 tareas abiertas."],
  ],
];

describe("every counted text agrees with its number", () => {
  it.each(countedTexts)("%s", (_name, text, [zero, one, two, many]) => {
    expect([0, 1, 2, 12345].map(text)).toEqual([zero, one, two, many]);
  });
});
