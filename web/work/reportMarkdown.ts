// The daily report as a Markdown text, for the clipboard and the downloaded file.

import { counted } from "../core/counted";
import { formatMoney, formatUsd } from "../core/format";
import { roleLabel, type RoleTable } from "../core/roles";
import type { AgentDayStats, DailyReport, EconomyDayLine } from "./dailyReport";

/** The cost note while signed in with the Claude plan, where the cost is an API-price estimate. */
export const planCostNote = "(estimado en precio de API; con el plan de Claude no se cobra aparte)";
export const apiCostNote = "(estimado)";

const lineBreaks = /[\r\n\v\f\u0085\u2028\u2029]+/g;
// What would open a heading, quote, list item or fence at the start of a line's content.
const blockOpener = /^(#|>|[-+*](?=\s|$)|`{3}|~{3}|\d{1,9}[.)](?=\s|$))/;

/**
 * Text taken from records (titles, names, notes) as one line of the report:
 * its line breaks become spaces, and a start that Markdown would read as a
 * heading, quote, list item or fence is escaped, so no record can forge the
 * report's structure.
 */
export function recordText(text: string): string {
  const oneLine = text.replace(lineBreaks, " ").trim();
  return oneLine.replace(blockOpener, (opener) => opener.replace(/[#>+*`~.)-]/, (mark) => `\\${mark}`));
}

function agentLines(stats: AgentDayStats, roles: RoleTable): string[] {
  const lines = [`### ${recordText(stats.agent.name)} (${recordText(roleLabel(roles, stats.agent.role))}) — ${formatUsd(stats.cost)}`];
  if (stats.tasksDone.length > 0) lines.push(`- Tareas hechas: ${stats.tasksDone.map(recordText).join("; ")}`);
  lines.push(`- Mensajes: ${counted(stats.asked, "recibido", "recibidos")}, ${counted(stats.messages, "respuesta", "respuestas")}`);
  if (stats.tools > 0) {
    const top = stats.topTools.length > 0 ? ` (${stats.topTools.map(recordText).join(", ")})` : "";
    lines.push(`- Herramientas: ${stats.tools}${top}`);
  }
  const { asked, approved, denied } = stats.approvals;
  if (asked > 0) {
    const answers = [counted(asked, "pedida", "pedidas"), counted(approved, "aprobada", "aprobadas"), counted(denied, "negada", "negadas")];
    lines.push(`- Aprobaciones: ${answers.join(", ")}`);
  }
  if (stats.handoffsOut.length > 0) lines.push(`- Pasó trabajo: ${stats.handoffsOut.map(recordText).join("; ")}`);
  if (stats.handoffsIn.length > 0) lines.push(`- Recibió trabajo: ${stats.handoffsIn.map(recordText).join("; ")}`);
  if (stats.errors > 0) lines.push(`- Errores: ${stats.errors}`);
  lines.push("");
  return lines;
}

/** A record's text inside a table cell, where a vertical bar would end the cell. */
function cellText(text: string): string {
  return recordText(text).replace(/\|/g, "\\|");
}

/** The day's money: a table of the accounts, then each account's movements under its name. */
function economyMarkdown(accounts: readonly EconomyDayLine[], money: (amount: number) => string): string[] {
  if (accounts.length === 0) return ["Sin movimientos este día.", ""];
  const lines = ["| Caja | Ingresos | Gastos | Beneficio |", "| --- | ---: | ---: | ---: |"];
  for (const line of accounts) {
    lines.push(`| ${cellText(line.name)} | ${money(line.income)} | ${money(line.spend)} | ${money(line.income - line.spend)} |`);
  }
  lines.push("");
  for (const line of accounts) {
    lines.push(`### ${recordText(line.name)}`, ...line.notes.map((note) => `- ${recordText(note)}`), "");
  }
  return lines;
}

export function reportMarkdown(report: DailyReport, costNote: string, roles: RoleTable): string {
  const lines = [`# Reporte del calvorna — ${report.day}`, "", `Costo total: **${formatUsd(report.cost)}** ${costNote}`, ""];
  if (report.floors.length === 0) lines.push("Sin actividad de agentes este día.");
  for (const summary of report.floors) {
    lines.push(`## Piso ${recordText(summary.floor.name)} — ${formatUsd(summary.cost)}`, "");
    for (const stats of summary.agents) lines.push(...agentLines(stats, roles));
  }
  if (report.economy) {
    const { settings } = report.economy;
    lines.push("## Economía", "", ...economyMarkdown(report.economy.lines, (amount) => formatMoney(amount, settings)));
  }
  return lines.join("\n");
}
