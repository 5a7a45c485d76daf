import { eventFields, type BackendEvent, type BackendEventType, type Snapshot } from "./events";
import { recordChecks as is } from "./records";
import { isRecord, type Check } from "./schema";
import { withTotalsInRange } from "./totals";

// Events come from outside the page (a backend over the network, another
// window, or stored simulator state), so each one is checked where it enters:
// a record with a missing or mistyped field would otherwise break the views
// that read it much later. What passes is marked as checked, and the store
// applies a checked event as it is, so no event is checked twice on its way.

declare const checkedMark: unique symbol;

/** An event that passed the check where it entered the page. */
export type CheckedEvent = BackendEvent & { readonly [checkedMark]: true };

// The mark lives beside the events rather than on them, so only this module
// can give it. Events are data nobody changes once made (the store keeps
// their records as they are), so an event stays as sound as it was checked.
const checkedEvents = new WeakSet<object>();

/** Whether the value is an event that passed the check, in this page. */
export function isCheckedEvent(value: unknown): value is CheckedEvent {
  return typeof value === "object" && value !== null && checkedEvents.has(value);
}

/** The event as checked: a copy of its own, so the value the check was given never carries the mark. */
function markedChecked(event: BackendEvent): CheckedEvent {
  const checked = { ...event };
  checkedEvents.add(checked);
  return checked as CheckedEvent;
}

// A snapshot is the whole building: one bad record in it must not cost the
// user every good one, so its lists and maps are checked entry by entry.

interface Cleaned<T> {
  value: T;
  dropped: number;
}

/** A part of the snapshot with its malformed entries left out, or null when the part is malformed as a whole. */
type PartCleaner<T> = (value: unknown) => Cleaned<T> | null;

// A well-formed list or map, the usual case, is kept as it came: it is only
// copied, without its malformed entries, when it has some.

function eachRecord<T>(check: Check<T>): PartCleaner<readonly T[]> {
  return (list) => {
    if (!Array.isArray(list)) return null;
    if (list.every(check)) return { value: list as readonly T[], dropped: 0 };
    const kept = list.filter(check);
    return { value: kept, dropped: list.length - kept.length };
  };
}

function eachEntry<T>(check: Check<T>): PartCleaner<Record<string, T>> {
  return (map) => {
    if (!isRecord(map)) return null;
    const values = Object.values(map);
    if (values.every(check)) return { value: map as Record<string, T>, dropped: 0 };
    const kept = Object.entries(map).filter((entry): entry is [string, T] => check(entry[1]));
    return { value: Object.fromEntries(kept), dropped: values.length - kept.length };
  };
}

function whole<T>(check: Check<T>): PartCleaner<T> {
  return (value) => (check(value) ? { value, dropped: 0 } : null);
}

const economyBalances = eachEntry(is.money);
const economyMonth = eachRecord(is.economyEntry);

type SnapshotEconomy = NonNullable<Snapshot["economy"]>;

/** Settings that do not pass cost the whole economy; a malformed balance or entry costs only itself. */
const economy: PartCleaner<SnapshotEconomy> = (value) => {
  if (!isRecord(value) || !is.economySettings(value.settings)) return null;
  const balances = economyBalances(value.balances);
  const month = economyMonth(value.month);
  if (balances === null || month === null) return null;
  const dropped = balances.dropped + month.dropped;
  if (dropped === 0) return { value: value as SnapshotEconomy, dropped };
  return { value: { ...value, settings: value.settings, balances: balances.value, month: month.value }, dropped };
};

/** How each part of a snapshot is cleaned; the compiler asks for one entry per field of `Snapshot`. */
const snapshotParts: { readonly [K in keyof Snapshot]-?: PartCleaner<NonNullable<Snapshot[K]>> } = {
  floors: eachRecord(is.floor),
  agents: eachRecord(is.agent),
  messages: eachRecord(is.message),
  approvals: eachRecord(is.approval),
  tasks: eachRecord(is.task),
  visitors: eachRecord(is.visitor),
  auth: whole(is.authMode),
  quota: whole(is.quota),
  economy,
  roles: eachRecord(is.role),
  roster: eachRecord(is.rosterEntry),
  setup: whole(is.setup),
  checkpoints: eachEntry(is.isoTime),
};

const snapshotFieldChecks = eventFields.snapshot.snapshot.fields;

/** The snapshot with its malformed entries left out, or a problem when it is not a snapshot at all. */
function cleanSnapshot(value: unknown): Cleaned<Snapshot> | string {
  if (!isRecord(value)) return `"snapshot" with a missing or malformed snapshot`;
  const cleaned: Record<string, unknown> = { ...value };
  let dropped = 0;
  for (const [name, clean] of Object.entries(snapshotParts) as [keyof Snapshot, PartCleaner<unknown>][]) {
    const optional = "optional" in snapshotFieldChecks[name];
    const part = value[name];
    if (optional && (part === undefined || part === null)) continue;
    const kept = clean(part);
    if (kept === null && !optional) return `"snapshot" with a missing or malformed ${name}`;
    if (kept === null) {
      delete cleaned[name];
      dropped += 1;
      continue;
    }
    cleaned[name] = kept.value;
    dropped += kept.dropped;
  }
  return { value: cleaned as Snapshot, dropped };
}

export const backendEventTypes = Object.keys(eventFields) as BackendEventType[];

// Every event passes through here, so each type's checks are listed once.
const eventChecks = new Map<string, [string, Check<unknown>][]>(
  backendEventTypes.map((type) => [type, Object.entries(eventFields[type])]),
);

/** Why a value is not a well-formed event, or null when it is one. */
export function eventProblem(value: unknown): string | null {
  if (!isRecord(value)) return "not an object";
  const type = value.type;
  if (typeof type !== "string") return "no type";
  const checks = eventChecks.get(type);
  if (checks === undefined) return `unknown type "${type}"`;
  if (typeof value.ts !== "string") return `"${type}" without ts`;
  for (const [name, check] of checks) {
    if (!check(value[name])) return `"${type}" with a missing or malformed ${name}`;
  }
  return null;
}

export function isBackendEvent(value: unknown): value is BackendEvent {
  return eventProblem(value) === null;
}

/**
 * The event to apply, marked as checked, or null when it must be dropped. A
 * malformed event is dropped whole with a console warning; a snapshot keeps
 * its well-formed records and drops only the malformed ones, with one
 * warning that says how many were dropped.
 */
export function acceptEvent(value: unknown, from: string): CheckedEvent | null {
  if (isRecord(value) && value.type === "snapshot" && typeof value.ts === "string") {
    const cleaned = cleanSnapshot(value.snapshot);
    if (typeof cleaned === "string") {
      console.warn(`NIRAL: ignored ${from} (${cleaned})`);
      return null;
    }
    if (cleaned.dropped === 0) return markedChecked(withTotalsInRange(value as BackendEvent, from));
    const records = cleaned.dropped === 1 ? "1 malformed record" : `${cleaned.dropped} malformed records`;
    console.warn(`NIRAL: applied a snapshot without ${records}`);
    return markedChecked(withTotalsInRange({ ...value, type: "snapshot", ts: value.ts, snapshot: cleaned.value }, from));
  }
  const problem = eventProblem(value);
  if (problem !== null) {
    console.warn(`NIRAL: ignored ${from} (${problem})`);
    return null;
  }
  return markedChecked(withTotalsInRange(value as BackendEvent, from));
}

/** The checks of the records the store holds, for code that must tell a well-formed record from another. */
export const wellFormed = {
  floor: is.floor,
  agent: is.agent,
  task: is.task,
  approval: is.approval,
  message: is.message,
  visitor: is.visitor,
  role: is.role,
  rosterEntry: is.rosterEntry,
  economyEntry: is.economyEntry,
  economySettings: is.economySettings,
  quota: is.quota,
  setup: is.setup,
  claudeLogin: is.claudeLogin,
} as const;
