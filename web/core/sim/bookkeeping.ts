import type { EconomyEntry, EconomyEntryKind, Task } from "../records";
import { buildingAccount, roundHalfUp, taskInvoice } from "../economy";
import type { SimulatorCore } from "./core";

interface Booking {
  account: string;
  kind: EconomyEntryKind;
  amount: number;
  taskId?: string | null;
  agentId?: string | null;
  note: string;
}

/** Books one movement on the simulated ledger and reports it; nothing while the economy is off. */
export function bookEntry(core: SimulatorCore, booking: Booking): void {
  if (!core.page.economySettings.enabled) return;
  const entry: EconomyEntry = {
    id: core.newId(),
    ts: core.nowIso(),
    account: booking.account,
    kind: booking.kind,
    amount: roundHalfUp(booking.amount),
    note: booking.note,
  };
  if (booking.taskId) entry.taskId = booking.taskId;
  if (booking.agentId) entry.agentId = booking.agentId;
  core.page.ledger.push(entry);
  core.emit("economy.entry", { entry });
}

const hasEntry = (core: SimulatorCore, account: string) =>
  core.page.ledger.some((entry) => entry.account === account);

/** Starting cash for the building and for every active floor that has never had a movement. */
export function bookOpeningCapital(core: SimulatorCore): void {
  const settings = core.page.economySettings;
  if (!hasEntry(core, buildingAccount)) {
    bookEntry(core, {
      account: buildingAccount,
      kind: "capital",
      amount: settings.buildingCapital,
      note: "Capital inicial del calvorna",
    });
  }
  for (const floor of core.world.floors) {
    if (floor.status !== "active" || hasEntry(core, floor.id)) continue;
    bookEntry(core, {
      account: floor.id,
      kind: "capital",
      amount: settings.floorCapital,
      note: `Capital inicial de ${floor.name}`,
    });
  }
}

function latestInvoiceEntry(core: SimulatorCore, taskId: string): EconomyEntry | undefined {
  for (let i = core.page.ledger.length - 1; i >= 0; i--) {
    const entry = core.page.ledger[i];
    if (entry.taskId === taskId && (entry.kind === "invoice" || entry.kind === "invoice-void")) return entry;
  }
  return undefined;
}

/**
 * A task that becomes done is invoiced once; reopening a done task voids its
 * invoice. The latest invoice-or-void entry says which of the two is owed, so
 * repeated changes never invoice or void twice.
 */
export function bookInvoiceChange(core: SimulatorCore, before: Task, after: Task): void {
  if (before.status === after.status) return;
  const latest = latestInvoiceEntry(core, after.id);
  if (after.status === "done" && latest?.kind !== "invoice") {
    const invoice = taskInvoice(after, core.page.economySettings);
    bookEntry(core, {
      account: after.floorId,
      kind: "invoice",
      amount: invoice.amount,
      taskId: after.id,
      agentId: after.agentId,
      note: invoice.note,
    });
  } else if (before.status === "done" && latest?.kind === "invoice") {
    bookEntry(core, {
      account: after.floorId,
      kind: "invoice-void",
      amount: -latest.amount,
      taskId: after.id,
      agentId: after.agentId,
      note: `Anulada: ${latest.note}`,
    });
  }
}
