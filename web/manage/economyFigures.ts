// What the economy dialog works out from one month's entries. The page books
// nothing: every figure here is a sum over entries the backend booked.

import { buildingAccount } from "../core/economy";
import { companyName } from "../core/format";
import type { Agent, Economy, EconomyEntry, Floor, Setup } from "../core/records";

export const entryKindLabels: ReadonlyArray<readonly [kind: string, label: string]> = [
  ["capital", "Capital"],
  ["invoice", "Factura"],
  ["invoice-void", "Anulación"],
  ["salary", "Sueldo"],
  ["rent-out", "Alquiler pagado"],
  ["rent-in", "Alquiler cobrado"],
  ["upgrade", "Mejora"],
  ["operations", "Operación"],
  ["adjust", "Ajuste"],
];

const kindLabelByKind = new Map(entryKindLabels);

/** The label of an entry kind; a kind this page does not know shows as it came. */
export function entryKindLabel(kind: string): string {
  return kindLabelByKind.get(kind) ?? kind;
}

/** The company for the building's cash, the floor's name for a floor's, else the key itself. */
export function accountName(
  account: string,
  floors: Readonly<Record<string, Floor>>,
  setup: Setup | null,
): string {
  if (account === buildingAccount) return companyName(setup);
  return Object.hasOwn(floors, account) ? floors[account].name : account;
}

/** The entries of a ledger answer that can be shown and summed; the backend's others are left out. */
export function wellFormedEntries(answer: readonly unknown[]): EconomyEntry[] {
  return answer.filter((item): item is EconomyEntry => {
    if (typeof item !== "object" || item === null) return false;
    const entry = item as Record<string, unknown>;
    return (
      typeof entry.id === "string" &&
      typeof entry.ts === "string" &&
      typeof entry.account === "string" &&
      typeof entry.kind === "string" &&
      typeof entry.amount === "number" &&
      Number.isFinite(entry.amount) &&
      (entry.note === undefined || entry.note === null || typeof entry.note === "string") &&
      (entry.agentId === undefined || entry.agentId === null || typeof entry.agentId === "string")
    );
  });
}

/** An account's cash now; 0 for an account that has none yet. */
export function accountBalance(economy: Economy, account: string): number {
  return Object.hasOwn(economy.balances, account) ? economy.balances[account] : 0;
}

export interface PayrollRow {
  agentId: string;
  /** Absent when the store holds no agent under the id. */
  agent?: Agent;
  days: number;
  salary: number;
  tasks: number;
  invoiced: number;
  profit: number;
}

export interface PayrollTotals {
  days: number;
  salary: number;
  tasks: number;
  invoiced: number;
  profit: number;
}

/**
 * One row per agent that works on the floor or shows up in its entries:
 * the floor's agents that are not retired first, in store order, then every
 * other agent named by an entry, in entry order.
 */
export function payrollRows(
  account: string,
  entries: readonly EconomyEntry[],
  agents: Readonly<Record<string, Agent>>,
): PayrollRow[] {
  const own = entries.filter((entry) => entry.account === account);
  const ids: string[] = [];
  const seen = new Set<string>();
  const add = (id: string) => {
    if (seen.has(id)) return;
    seen.add(id);
    ids.push(id);
  };
  for (const agent of Object.values(agents)) {
    if (agent.floorId === account && agent.status !== "retired") add(agent.id);
  }
  for (const entry of own) if (entry.agentId) add(entry.agentId);

  return ids.map((agentId) => {
    const row: PayrollRow = { agentId, days: 0, salary: 0, tasks: 0, invoiced: 0, profit: 0 };
    if (Object.hasOwn(agents, agentId)) row.agent = agents[agentId];
    for (const entry of own) {
      if (entry.agentId !== agentId) continue;
      if (entry.kind === "salary") {
        row.days += 1;
        row.salary -= entry.amount;
      } else if (entry.kind === "invoice") {
        row.tasks += 1;
        row.invoiced += entry.amount;
      } else if (entry.kind === "invoice-void") {
        row.tasks -= 1;
        row.invoiced += entry.amount;
      }
    }
    row.profit = row.invoiced - row.salary;
    return row;
  });
}

export function payrollTotals(rows: readonly PayrollRow[]): PayrollTotals {
  const totals = { days: 0, salary: 0, tasks: 0, invoiced: 0, profit: 0 };
  for (const row of rows) {
    totals.days += row.days;
    totals.salary += row.salary;
    totals.tasks += row.tasks;
    totals.invoiced += row.invoiced;
  }
  totals.profit = totals.invoiced - totals.salary;
  return totals;
}

export interface Flow {
  income: number;
  spending: number;
}

export interface WeekFlow extends Flow {
  /** "1–7" … "29–31", with an en dash. */
  label: string;
}

export const weekLabels = ["1–7", "8–14", "15–21", "22–28", "29–31"] as const;

/** Capital is money put in, not earned: it counts in the balance but not in the month's flows. */
function flowEntries(account: string, entries: readonly EconomyEntry[]): EconomyEntry[] {
  return entries.filter((entry) => entry.account === account && entry.kind !== "capital");
}

function addTo(flow: Flow, amount: number): void {
  if (amount > 0) flow.income += amount;
  else if (amount < 0) flow.spending -= amount;
}

export function monthFlow(account: string, entries: readonly EconomyEntry[]): Flow {
  const flow = { income: 0, spending: 0 };
  for (const entry of flowEntries(account, entries)) addTo(flow, entry.amount);
  return flow;
}

/** Five weeks of the month by the local day of each entry; the fifth holds days 29 to 31. */
export function weeklyFlows(account: string, entries: readonly EconomyEntry[]): WeekFlow[] {
  const weeks: WeekFlow[] = weekLabels.map((label) => ({ label, income: 0, spending: 0 }));
  for (const entry of flowEntries(account, entries)) {
    const day = new Date(entry.ts).getDate();
    if (Number.isNaN(day)) continue;
    addTo(weeks[Math.min(4, Math.floor((day - 1) / 7))], entry.amount);
  }
  return weeks;
}

/** The height every bar is measured against: the tallest bar, and never less than 1. */
export function chartScale(weeks: readonly Flow[]): number {
  return Math.max(1, ...weeks.flatMap((week) => [week.income, week.spending]));
}
