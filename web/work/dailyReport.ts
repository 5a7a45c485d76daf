// One day's summary per floor and per agent, from the backend's history of
// that day, the agents' cost range and the month's ledger. Pure: the dialog
// asks the backend and hands the answers in.

import { buildingAccount } from "../core/economy";
import { eventProblem } from "../core/eventCheck";
import type { BackendEvent } from "../core/events";
import { dayKey, formatMoney } from "../core/format";
import type { CostRange, HistoryRecord } from "../core/link";
import type { Agent, EconomyEntry, EconomySettings, Floor } from "../core/records";

export interface AgentDayStats {
  agent: Agent;
  tasksDone: string[];
  messages: number;
  asked: number;
  tools: number;
  topTools: string[];
  approvals: { asked: number; approved: number; denied: number };
  handoffsOut: string[];
  handoffsIn: string[];
  errors: number;
  cost: number;
}

export interface FloorDaySummary {
  floor: Floor;
  agents: AgentDayStats[];
  cost: number;
}

export interface EconomyDayLine {
  account: string;
  name: string;
  income: number;
  spend: number;
  notes: string[];
}

export interface DailyReport {
  day: string;
  floors: FloorDaySummary[];
  cost: number;
  economy?: { settings: EconomySettings; lines: EconomyDayLine[] };
}

type Agents = Readonly<Record<string, Agent>>;
type Floors = Readonly<Record<string, Floor>>;

const countedTypes = new Set([
  "agent.message",
  "agent.tool",
  "agent.approval.requested",
  "agent.approval.resolved",
  "agent.handoff",
  "agent.state",
  "task.updated",
]);

/** The counted events of the history, oldest first; malformed records are skipped like malformed pushed events. */
function countedEvents(history: readonly HistoryRecord[]): BackendEvent[] {
  const events: BackendEvent[] = [];
  for (let i = history.length - 1; i >= 0; i--) {
    const payload: unknown = history[i]?.payload;
    const type = (payload as { type?: unknown } | null)?.type;
    if (typeof type !== "string" || !countedTypes.has(type)) continue;
    if (eventProblem(payload) !== null) continue;
    events.push(payload as BackendEvent);
  }
  return events;
}

const isAmount = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

function topToolTexts(counts: Map<string, number>): string[] {
  // Array sort is stable: equal counts keep the order of first use that day.
  return [...counts]
    .sort((a, b) => b[1] - a[1])
    .slice(0, 3)
    .map(([summary, count]) => (count === 1 ? summary : `${summary} ×${count}`));
}

function isListed(stats: AgentDayStats): boolean {
  return (
    stats.messages > 0 ||
    stats.asked > 0 ||
    stats.tools > 0 ||
    stats.approvals.asked > 0 ||
    stats.handoffsOut.length > 0 ||
    stats.handoffsIn.length > 0 ||
    stats.errors > 0 ||
    stats.tasksDone.length > 0 ||
    stats.cost > 0
  );
}

function economyLines(day: string, ledger: readonly EconomyEntry[], floors: Floors, settings: EconomySettings): EconomyDayLine[] {
  const lines = new Map<string, EconomyDayLine>();
  for (const entry of ledger) {
    if (!isAmount(entry?.amount) || typeof entry.ts !== "string" || typeof entry.account !== "string") continue;
    if (entry.kind === "capital" || dayKey(entry.ts) !== day) continue;
    let line = lines.get(entry.account);
    if (!line) {
      const name =
        entry.account === buildingAccount
          ? "Caja del calvorna"
          : Object.hasOwn(floors, entry.account)
            ? floors[entry.account].name
            : entry.account;
      line = { account: entry.account, name, income: 0, spend: 0, notes: [] };
      lines.set(entry.account, line);
    }
    if (entry.amount >= 0) line.income += entry.amount;
    else line.spend += -entry.amount;
    line.notes.push(`${entry.note}: ${formatMoney(entry.amount, settings)}`);
  }
  return [...lines.values()];
}

export function buildDailyReport(
  day: string,
  history: readonly HistoryRecord[],
  costs: CostRange,
  agents: Agents,
  floors: Floors,
  ledger: readonly EconomyEntry[] = [],
  settings?: EconomySettings | null,
): DailyReport {
  const stats = new Map<string, AgentDayStats>();
  const toolCounts = new Map<string, Map<string, number>>();
  const approvalAsker = new Map<string, string>();
  const known = (agentId: string) => Object.hasOwn(agents, agentId);
  const of = (agentId: string): AgentDayStats | undefined => {
    if (!known(agentId)) return undefined;
    let entry = stats.get(agentId);
    if (!entry) {
      entry = {
        agent: agents[agentId],
        tasksDone: [],
        messages: 0,
        asked: 0,
        tools: 0,
        topTools: [],
        approvals: { asked: 0, approved: 0, denied: 0 },
        handoffsOut: [],
        handoffsIn: [],
        errors: 0,
        cost: 0,
      };
      stats.set(agentId, entry);
    }
    return entry;
  };
  const nameOf = (agentId: string) => (known(agentId) ? agents[agentId].name : "?");

  for (const event of countedEvents(history)) {
    switch (event.type) {
      case "agent.message": {
        const agent = of(event.agentId);
        if (agent && event.role === "agent") agent.messages += 1;
        else if (agent) agent.asked += 1;
        break;
      }
      case "agent.tool": {
        const agent = of(event.agentId);
        if (!agent) break;
        agent.tools += 1;
        const counts = toolCounts.get(event.agentId) ?? new Map<string, number>();
        counts.set(event.summary, (counts.get(event.summary) ?? 0) + 1);
        toolCounts.set(event.agentId, counts);
        break;
      }
      case "agent.approval.requested": {
        const agent = of(event.agentId);
        if (!agent) break;
        approvalAsker.set(event.approvalId, event.agentId);
        agent.approvals.asked += 1;
        break;
      }
      case "agent.approval.resolved": {
        // A resolution whose request was made on another day counts nowhere.
        const asker = approvalAsker.get(event.approvalId);
        const agent = asker === undefined ? undefined : of(asker);
        if (!agent) break;
        if (event.approved) agent.approvals.approved += 1;
        else agent.approvals.denied += 1;
        break;
      }
      case "agent.handoff":
        of(event.fromId)?.handoffsOut.push(`${event.summary} → ${nameOf(event.toId)}`);
        of(event.toId)?.handoffsIn.push(`${event.summary} ← ${nameOf(event.fromId)}`);
        break;
      case "agent.state":
        if (event.state === "error") {
          const agent = of(event.agentId);
          if (agent) agent.errors += 1;
        }
        break;
      case "task.updated": {
        const { task } = event;
        if (task.status !== "done" || !task.agentId) break;
        const agent = of(task.agentId);
        if (agent && !agent.tasksDone.includes(task.title)) agent.tasksDone.push(task.title);
        break;
      }
    }
  }

  for (const [agentId, range] of Object.entries(costs ?? {})) {
    if (!isAmount(range?.start) || !isAmount(range?.end)) continue;
    const agent = of(agentId);
    // A counter that went down was reset: the day cost nothing rather than a negative amount.
    if (agent) agent.cost = Math.max(0, range.end - range.start);
  }
  for (const [agentId, counts] of toolCounts) {
    const agent = stats.get(agentId);
    if (agent) agent.topTools = topToolTexts(counts);
  }

  const byFloor = new Map<string, AgentDayStats[]>();
  for (const agent of stats.values()) {
    if (!isListed(agent)) continue;
    const floorId = agent.agent.floorId;
    byFloor.set(floorId, [...(byFloor.get(floorId) ?? []), agent]);
  }
  const summaries: FloorDaySummary[] = [];
  for (const [floorId, listed] of byFloor) {
    if (!Object.hasOwn(floors, floorId)) continue;
    listed.sort((a, b) => a.agent.name.localeCompare(b.agent.name, "es"));
    summaries.push({ floor: floors[floorId], agents: listed, cost: listed.reduce((sum, agent) => sum + agent.cost, 0) });
  }
  summaries.sort((a, b) => a.floor.level - b.floor.level);

  const report: DailyReport = { day, floors: summaries, cost: summaries.reduce((sum, floor) => sum + floor.cost, 0) };
  if (settings?.enabled) report.economy = { settings, lines: economyLines(day, ledger, floors, settings) };
  return report;
}
