// A worked day for the report's tests: a building, the backend's answers for
// that day and the Markdown they make, line by line.

import { defaultEconomySettings } from "../core/economy";
import type { BackendEvent, EventBody, Snapshot } from "../core/events";
import type { CostRange, HistoryRecord } from "../core/link";
import type { EconomyEntry } from "../core/records";
import { makeAgent, makeFloor, makeTask } from "../core/testFixtures";

export const reportDay = "2026-12-13";
/** Local times of the report's day; the history's own times matter only for order. */
const at = (clock: string) => `${reportDay}T${clock}`;

export const reportFloors = [
  makeFloor({ id: "f1", name: "Tienda online", level: 1, color: "#1D9E75" }),
  makeFloor({ id: "f2", name: "App móvil", level: 2, color: "#4A7FC1" }),
  // Archived floors stay in the report: their agents worked that day.
  makeFloor({ id: "f0", name: "Viejo", level: 0, status: "archived" }),
];

export const reportAgents = [
  makeAgent({ id: "a1", floorId: "f1", name: "Lucía", role: "developer" }),
  makeAgent({ id: "a2", floorId: "f1", name: "Tomás", role: "designer" }),
  makeAgent({ id: "a3", floorId: "f2", name: "Pablo", role: "support" }),
  makeAgent({ id: "a4", floorId: "f1", name: "Marta", role: "qa" }),
  makeAgent({ id: "a5", floorId: "f0", name: "Rita", role: "content", status: "retired" }),
];

export const reportSnapshot: Snapshot = {
  floors: reportFloors,
  agents: reportAgents,
  messages: [],
  approvals: [],
  economy: { settings: defaultEconomySettings, balances: {}, month: [] },
};

/** The day's events, oldest first, as the backend filed them. */
const dayEvents: (EventBody & { ts: string })[] = [
  // Asked the day before: its resolution counts nowhere.
  { ts: at("08:00:00"), type: "agent.approval.resolved", approvalId: "ap-yesterday", approved: true },
  { ts: at("09:00:00"), type: "agent.message", agentId: "a1", role: "user", text: "Haz la portada" },
  { ts: at("09:01:00"), type: "agent.tool", agentId: "a1", tool: "write", summary: "editó App.tsx" },
  { ts: at("09:02:00"), type: "agent.tool", agentId: "a1", tool: "read", summary: "leyó README.md" },
  { ts: at("09:03:00"), type: "agent.tool", agentId: "a1", tool: "write", summary: "editó App.tsx" },
  { ts: at("09:04:00"), type: "agent.tool", agentId: "a1", tool: "bash", summary: "ejecutó npm test" },
  { ts: at("09:05:00"), type: "agent.tool", agentId: "a1", tool: "web", summary: "buscó en la web" },
  { ts: at("09:06:00"), type: "agent.tool", agentId: "a1", tool: "write", summary: "editó App.tsx" },
  {
    ts: at("09:07:00"),
    type: "agent.approval.requested",
    approvalId: "ap1",
    agentId: "a1",
    description: "esperando aprobación: npm test",
  },
  { ts: at("09:08:00"), type: "agent.approval.resolved", approvalId: "ap1", approved: true },
  { ts: at("09:09:00"), type: "agent.approval.requested", approvalId: "ap2", agentId: "a1", description: "rm -rf dist" },
  { ts: at("09:10:00"), type: "agent.approval.resolved", approvalId: "ap2", approved: false },
  { ts: at("09:11:00"), type: "agent.message", agentId: "a1", role: "agent", text: "Portada lista." },
  { ts: at("09:12:00"), type: "agent.handoff", fromId: "a1", toId: "a2", summary: "Diseñar el logo" },
  { ts: at("09:13:00"), type: "agent.handoff", fromId: "a2", toId: "gone", summary: "Revisar textos" },
  { ts: at("09:14:00"), type: "agent.state", agentId: "a2", state: "error" },
  { ts: at("09:15:00"), type: "agent.state", agentId: "a2", state: "error", detail: "sin red" },
  { ts: at("09:16:00"), type: "agent.state", agentId: "a2", state: "working" },
  { ts: at("09:17:00"), type: "task.updated", task: makeTask({ id: "t1", floorId: "f1", agentId: "a1", title: "Portada", status: "done" }) },
  // Reopened and finished again: listed once.
  { ts: at("09:18:00"), type: "task.updated", task: makeTask({ id: "t1", floorId: "f1", agentId: "a1", title: "Portada", status: "done" }) },
  { ts: at("09:19:00"), type: "task.updated", task: makeTask({ id: "t2", floorId: "f1", title: "Sin dueño", status: "done" }) },
  { ts: at("09:20:00"), type: "task.updated", task: makeTask({ id: "t3", floorId: "f1", agentId: "a1", title: "En curso", status: "doing" }) },
  { ts: at("09:21:00"), type: "agent.message", agentId: "a3", role: "agent", text: "Ticket respondido" },
  { ts: at("09:22:00"), type: "agent.message", agentId: "ghost", role: "agent", text: "de nadie" },
  { ts: at("09:23:00"), type: "agent.message", agentId: "a5", role: "user", text: "Un post" },
  { ts: at("09:24:00"), type: "agent.cost", agentId: "a1", tokensIn: 10, tokensOut: 5, usd: 3.5 },
];

function record(event: EventBody & { ts: string }, index: number): HistoryRecord {
  const payload = event as BackendEvent;
  const agentId = "agentId" in event ? event.agentId : "fromId" in event ? event.fromId : null;
  return { id: `h${index}`, ts: event.ts, type: event.type, agentId, floorId: null, payload };
}

/** The history answer: newest first, with one malformed record among them. */
export const reportHistory: HistoryRecord[] = [
  ...dayEvents.map(record),
  { id: "bad", ts: at("09:30:00"), type: "agent.tool", agentId: "a1", floorId: null, payload: { type: "agent.tool" } as never },
].reverse();

export const reportCosts: CostRange = {
  a1: { start: 1.25, end: 3.5 },
  // Reset during the day: counts as nothing spent.
  a2: { start: 2, end: 1 },
  a3: { start: 0, end: 0.4 },
  // Nothing spent and nothing done: not listed.
  a4: { start: 5, end: 5 },
  ghost: { start: 0, end: 9 },
};

function entry(id: string, ts: string, account: string, kind: string, amount: number, note: string): EconomyEntry {
  return { id, ts, account, kind, amount, note };
}

export const reportLedger: EconomyEntry[] = [
  entry("e0", `2026-12-12T12:00:00`, "f1", "invoice", 300, "Ayer"),
  entry("e1", at("08:00:00"), "f1", "capital", 1000, "Capital inicial de Tienda online"),
  entry("e2", at("09:17:00"), "f1", "invoice", 880, "Tarea «Portada» (grande) +10 %"),
  entry("e3", at("09:17:30"), "building", "rent-in", 120, "Alquiler de Tienda online"),
  entry("e4", at("09:18:00"), "f1", "invoice-void", -880, "Anulada: Tarea «Portada» (grande) +10 %"),
  entry("e5", at("12:00:00"), "f1", "salary", -120, "Sueldo de Lucía"),
  entry("e6", at("13:00:00"), "f-gone", "operations", -50, "Operaciones"),
];

/** The Markdown of that day with the API cost note. */
export const reportText = [
  "# Reporte del calvorna — 2026-12-13",
  "",
  "Costo total: **$2.65** (estimado)",
  "",
  "## Piso Viejo — $0.00",
  "",
  "### Rita (Contenido) — $0.00",
  "- Mensajes: 1 recibido, 0 respuestas",
  "",
  "## Piso Tienda online — $2.25",
  "",
  "### Lucía (Desarrollo) — $2.25",
  "- Tareas hechas: Portada",
  "- Mensajes: 1 recibido, 1 respuesta",
  "- Herramientas: 6 (editó App.tsx ×3, leyó README.md, ejecutó npm test)",
  "- Aprobaciones: 2 pedidas, 1 aprobada, 1 negada",
  "- Pasó trabajo: Diseñar el logo → Tomás",
  "",
  "### Tomás (Diseño) — $0.00",
  "- Mensajes: 0 recibidos, 0 respuestas",
  "- Pasó trabajo: Revisar textos → ?",
  "- Recibió trabajo: Diseñar el logo ← Lucía",
  "- Errores: 2",
  "",
  "## Piso App móvil — $0.40",
  "",
  "### Pablo (Soporte) — $0.40",
  "- Mensajes: 0 recibidos, 1 respuesta",
  "",
  "## Economía",
  "",
  "| Caja | Ingresos | Gastos | Beneficio |",
  "| --- | ---: | ---: | ---: |",
  "| Tienda online | 880 🍌 | 1000 🍌 | −120 🍌 |",
  "| Caja del calvorna | 120 🍌 | 0 🍌 | 120 🍌 |",
  "| f-gone | 0 🍌 | 50 🍌 | −50 🍌 |",
  "",
  "### Tienda online",
  "- Tarea «Portada» (grande) +10 %: 880 🍌",
  "- Anulada: Tarea «Portada» (grande) +10 %: −880 🍌",
  "- Sueldo de Lucía: −120 🍌",
  "",
  "### Caja del calvorna",
  "- Alquiler de Tienda online: 120 🍌",
  "",
  "### f-gone",
  "- Operaciones: −50 🍌",
  "",
].join("\n");
