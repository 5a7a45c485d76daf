// What the undo, backups and trash dialogs derive from query answers and the store.

import { counted } from "../core/counted";
import type { BackupEntry, CheckpointChange } from "../core/link";
import type { Agent, Floor, RosterEntry } from "../core/records";

const changeLabels: Readonly<Record<string, string>> = {
  A: "creado → se borra",
  M: "cambiado → vuelve a como estaba",
  D: "borrado → se recupera",
};

/** What undoing does to a changed file; nothing for a status it does not know. */
export function changeLabel(status: string): string | undefined {
  return Object.hasOwn(changeLabels, status) ? changeLabels[status] : undefined;
}

/** The undo button: "Deshacer 1 cambio", "Deshacer 12 cambios". */
export function undoButtonLabel(count: number): string {
  return `Deshacer ${counted(count, "cambio", "cambios")}`;
}

const reasonLabels: Readonly<Record<string, string>> = {
  diaria: "Diaria",
  "a-mano": "A mano",
  "antes-de-actualizar": "Antes de actualizar",
  "antes-de-restaurar": "Antes de restaurar",
};

export function reasonLabel(reason: string): string {
  return Object.hasOwn(reasonLabels, reason) ? reasonLabels[reason] : reason;
}

/** A copy's size in megabytes with one decimal: "5.1 MB". */
export function backupSize(bytes: number): string {
  return `${(bytes / 1_048_576).toFixed(1)} MB`;
}

/** The local date and time of an ISO time as the "es" locale writes them; empty when unreadable. */
export function dateAndTime(iso: string): string {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? "" : date.toLocaleString("es");
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null;

/** The changes a diff lists that name a file; the backend's answer is not trusted to be well formed. */
export function readableChanges(changes: readonly unknown[]): CheckpointChange[] {
  return changes.filter((change): change is CheckpointChange => isObject(change) && typeof change.file === "string");
}

/** The copies that can be shown and restored: each needs a path. */
export function readableBackups(list: readonly unknown[]): BackupEntry[] {
  return list.filter((entry): entry is BackupEntry => isObject(entry) && typeof entry.path === "string");
}

export function archivedFloors(floors: Readonly<Record<string, Floor>>): Floor[] {
  return Object.values(floors).filter((floor) => floor.status === "archived");
}

/**
 * Retired agents that come back from the trash. An agent released to a
 * floor's roster is hired back from the roster instead.
 */
export function retiredAgents(
  agents: Readonly<Record<string, Agent>>,
  roster: Readonly<Record<string, RosterEntry>>,
): Agent[] {
  const onRoster = new Set(Object.values(roster).map((entry) => entry.agentId));
  return Object.values(agents).filter((agent) => agent.status === "retired" && !onRoster.has(agent.id));
}
