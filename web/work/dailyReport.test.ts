import { describe, expect, it } from "vitest";
import { defaultEconomySettings } from "../core/economy";
import type { EventBody } from "../core/events";
import type { HistoryRecord } from "../core/link";
import type { EconomyEntry } from "../core/records";
import { event, makeAgent, makeFloor } from "../core/testFixtures";
import { buildDailyReport } from "./dailyReport";
import {
  reportAgents,
  reportCosts,
  reportDay,
  reportFloors,
  reportHistory,
  reportLedger,
  reportText,
} from "./reportFixture";
import { apiCostNote, recordText, reportMarkdown } from "./reportMarkdown";

const byId = <T extends { id: string }>(items: T[]) => Object.fromEntries(items.map((item) => [item.id, item]));
const agents = byId(reportAgents);
const floors = byId(reportFloors);

describe("the worked day", () => {
  const report = buildDailyReport(reportDay, reportHistory, reportCosts, agents, floors, reportLedger, defaultEconomySettings);

  it("gives its Markdown byte for byte", () => {
    expect(reportMarkdown(report, apiCostNote, {})).toBe(reportText);
  });

  it("keeps the figures the dialog's tables show", () => {
    expect(report.floors.map((floor) => [floor.floor.id, floor.agents.map((a) => a.agent.id), floor.cost])).toEqual([
      ["f0", ["a5"], 0],
      ["f1", ["a1", "a2"], 2.25],
      ["f2", ["a3"], 0.4],
    ]);
    const lucia = report.floors[1].agents[0];
    expect(lucia).toMatchObject({
      tasksDone: ["Portada"],
      messages: 1,
      asked: 1,
      tools: 6,
      approvals: { asked: 2, approved: 1, denied: 1 },
      errors: 0,
      cost: 2.25,
    });
    expect(report.economy?.lines.map((line) => [line.account, line.name, line.income, line.spend])).toEqual([
      ["f1", "Tienda online", 880, 1000],
      ["building", "Caja del calvorna", 120, 0],
      ["f-gone", "f-gone", 0, 50],
    ]);
  });
});

describe("text from records in the Markdown", () => {
  it("cannot forge a heading, list or fence: a title with a line feed and a heading stays on its line", () => {
    const report = buildDailyReport(reportDay, reportHistory, reportCosts, agents, floors, reportLedger, defaultEconomySettings);
    report.floors[1]!.agents[0]!.tasksDone = ["Portada\n## Piso Forjado — $0.00", "Logo\r\n- [x] pagado"];
    report.floors[2]!.floor = { ...report.floors[2]!.floor, name: "# Falso\n```" };
    report.economy!.lines[0]!.notes = ["- Sueldo\u2028~~~ fin: −70 🍌"];
    report.economy!.lines[1]!.name = "Caja | falsa\n| x |";
    const lines = reportMarkdown(report, apiCostNote, {}).split("\n");
    expect(lines.filter((line) => line.startsWith("## "))).toEqual([
      "## Piso Viejo — $0.00",
      "## Piso Tienda online — $2.25",
      "## Piso \\# Falso ``` — $0.40",
      "## Economía",
    ]);
    expect(lines).toContain("- Tareas hechas: Portada ## Piso Forjado — $0.00; Logo - [x] pagado");
    expect(lines).toContain("- \\- Sueldo ~~~ fin: −70 🍌");
    // A bar in a name stays inside its cell: the row keeps its four columns.
    expect(lines).toContain("| Caja \\| falsa \\| x \\| | 120 🍌 | 0 🍌 | 120 🍌 |");
    expect(lines.some((line) => /^\s*(`{3}|~{3})/.test(line))).toBe(false);
  });

  it.each([
    ["Portada", "Portada"],
    ["  dos\n\nlíneas  ", "dos líneas"],
    ["## Título", "\\## Título"],
    ["> cita", "\\> cita"],
    ["* punto", "\\* punto"],
    ["+ más", "\\+ más"],
    ["12. paso", "12\\. paso"],
    ["3) paso", "3\\) paso"],
    ["```js", "\\```js"],
    ["~~~", "\\~~~"],
    ["-5 grados", "-5 grados"],
    ["2026 fue bueno", "2026 fue bueno"],
  ])("%j reads %j", (text, written) => {
    expect(recordText(text)).toBe(written);
  });
});

function history(...bodies: EventBody[]): HistoryRecord[] {
  return bodies
    .map((body, index) => ({ id: index, ts: "", type: body.type, agentId: null, floorId: null, payload: event(body) }))
    .reverse();
}

describe("buildDailyReport", () => {
  const one = { a1: makeAgent({ id: "a1", floorId: "f1", name: "Lucía" }) };
  const floor = { f1: makeFloor({ id: "f1", name: "Tienda online" }) };

  it("ranks tools by use, equal counts in order of first use, and writes counts above one", () => {
    const tool = (summary: string): EventBody => ({ type: "agent.tool", agentId: "a1", tool: "x", summary });
    const report = buildDailyReport(reportDay, history(tool("b"), tool("a"), tool("c"), tool("a"), tool("a"), tool("d")), {}, one, floor);
    expect(report.floors[0].agents[0].topTools).toEqual(["a ×3", "b", "c"]);
  });

  it("lists an agent moved after its work under the floor it is on now, and drops floors the store lacks", () => {
    const moved = { a1: makeAgent({ id: "a1", floorId: "f2", name: "Lucía" }), a2: makeAgent({ id: "a2", floorId: "gone" }) };
    const floors2 = { ...floor, f2: makeFloor({ id: "f2", name: "App móvil", level: 2 }) };
    const say = (agentId: string): EventBody => ({ type: "agent.message", agentId, role: "agent", text: "hola" });
    const report = buildDailyReport(reportDay, history(say("a1"), say("a2")), {}, moved, floors2);
    expect(report.floors.map((f) => [f.floor.id, f.agents.map((a) => a.agent.id)])).toEqual([["f2", ["a1"]]]);
  });

  it.each<[string, Record<string, { start: number; end: number }>, number | undefined]>([
    ["a cost that went down counts 0 and lists nobody", { a1: { start: 3, end: 1 } }, undefined],
    ["an equal start and end lists nobody", { a1: { start: 2, end: 2 } }, undefined],
    ["a cost alone lists the agent", { a1: { start: 0.5, end: 0.75 } }, 0.25],
    ["a malformed range is skipped", { a1: { start: "x", end: 2 } as never }, undefined],
  ])("%s", (_name, costs, listedCost) => {
    const report = buildDailyReport(reportDay, [], costs, one, floor);
    expect(report.floors[0]?.agents[0]?.cost).toBe(listedCost);
  });

  it.each<[string, EconomyEntry[], boolean, string]>([
    [
      "no agent activity but money moved: the economy heading follows directly",
      [{ id: "e", ts: `${reportDay}T10:00:00`, account: "f1", kind: "salary", amount: -70, note: "Sueldo" }],
      true,
      [
        "# Reporte del calvorna — 2026-12-13",
        "",
        "Costo total: **$0.00** (estimado)",
        "",
        "Sin actividad de agentes este día.",
        "## Economía",
        "",
        "| Caja | Ingresos | Gastos | Beneficio |",
        "| --- | ---: | ---: | ---: |",
        "| Tienda online | 0 🍌 | 70 🍌 | −70 🍌 |",
        "",
        "### Tienda online",
        "- Sueldo: −70 🍌",
        "",
      ].join("\n"),
    ],
    [
      "economy on, only capital that day: no movements, and the text ends in one line feed",
      [{ id: "e", ts: `${reportDay}T10:00:00`, account: "f1", kind: "capital", amount: 1000, note: "Capital" }],
      true,
      "# Reporte del calvorna — 2026-12-13\n\nCosto total: **$0.00** (estimado)\n\nSin actividad de agentes este día.\n## Economía\n\nSin movimientos este día.\n",
    ],
    [
      "economy off: no economy part and no line feed at the end",
      [{ id: "e", ts: `${reportDay}T10:00:00`, account: "f1", kind: "salary", amount: -70, note: "Sueldo" }],
      false,
      "# Reporte del calvorna — 2026-12-13\n\nCosto total: **$0.00** (estimado)\n\nSin actividad de agentes este día.",
    ],
  ])("%s", (_name, ledger, enabled, text) => {
    const report = buildDailyReport(reportDay, [], {}, one, floor, ledger, { ...defaultEconomySettings, enabled });
    expect(reportMarkdown(report, apiCostNote, {})).toBe(text);
  });
});
