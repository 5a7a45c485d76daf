import type { BackendEvent, BackendEventType, Snapshot } from "./events";
import { desksPerFloor } from "./floors";
import { withTotalsInRange } from "./totals";

// Events come from outside the page (a backend over the network, or stored
// simulator state), so each one is checked before the store sees it: a
// record with a missing or mistyped field would otherwise break the views
// that read it much later. The checks cover what readers rely on, not every
// optional nicety.

type Check = (value: unknown) => boolean;

const isRecord = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);
const str: Check = (v) => typeof v === "string";

interface NumberRule {
  integer?: boolean;
  min?: number;
  below?: number;
  /** The largest size either way. */
  largest?: number;
}

/**
 * The one check of every number field: a finite number (JSON reads 1e999 as
 * Infinity, which no field may hold), within the rule's bounds.
 */
function number(rule: NumberRule = {}): Check {
  const { integer = false, min = -Infinity, below = Infinity, largest = Infinity } = rule;
  return (v) =>
    typeof v === "number" &&
    Number.isFinite(v) &&
    (!integer || Number.isInteger(v)) &&
    v >= min &&
    v < below &&
    Math.abs(v) <= largest;
}

/**
 * Whether a value holds no number that is not finite, at any depth: the
 * fields the page keeps without reading them (a record's extra fields, an
 * approval's payload) are never a way in for one either.
 */
function finiteThroughout(value: unknown): boolean {
  const pending: unknown[] = [value];
  while (pending.length > 0) {
    const next = pending.pop();
    if (typeof next === "number") {
      if (!Number.isFinite(next)) return false;
    } else if (typeof next === "object" && next !== null) {
      for (const inner of Object.values(next)) if (typeof inner !== "string") pending.push(inner);
    }
  }
  return true;
}

const num = number();
// Money stays within exact integers, so no sum of balances can run off to infinity.
const money = number({ largest: Number.MAX_SAFE_INTEGER });
const desk = number({ integer: true, min: 0, below: desksPerFloor });
const bool: Check = (v) => typeof v === "boolean";
const oneOf =
  (...values: string[]): Check =>
  (v) =>
    typeof v === "string" && values.includes(v);
const optional =
  (check: Check): Check =>
  (v) =>
    v === undefined || v === null || check(v);
const listOf =
  (check: Check): Check =>
  (v) =>
    Array.isArray(v) && v.every(check);
const mapOf =
  (check: Check): Check =>
  (v) =>
    isRecord(v) && Object.values(v).every(check);

function shape(fields: Record<string, Check>): Check {
  const checks = Object.entries(fields);
  return (v) => {
    if (!isRecord(v)) return false;
    for (const [name, check] of checks) if (!check(v[name])) return false;
    // Fields the page does not read are kept as they came, but not with a number that is not finite.
    for (const name of Object.keys(v)) if (!Object.hasOwn(fields, name) && !finiteThroughout(v[name])) return false;
    return true;
  };
}

/** A record the page keeps whole without reading its fields. */
const freeRecord: Check = (v) => isRecord(v) && finiteThroughout(v);

const permission = oneOf("auto", "ask", "deny");
const permissions = shape({
  readFiles: permission,
  writeFiles: permission,
  runCommands: permission,
  network: permission,
  outsideAllowedPaths: permission,
});
const modelChoice = shape({ provider: oneOf("anthropic", "ollama"), model: str });
const look = shape({ bodyColor: str, headShape: str, skinTone: str, accessory: str, accent: str });
const agentState = oneOf("idle", "working", "thinking", "waiting-approval", "talking", "paused", "error");
const taskSize = oneOf("S", "M", "L");

const floor = shape({
  id: str,
  name: str,
  slug: str,
  color: str,
  rootPath: str,
  level: num,
  status: oneOf("active", "archived"),
  createdAt: str,
  logo: optional(str),
  project: optional(freeRecord),
});

const agent = shape({
  id: str,
  floorId: str,
  name: str,
  role: str,
  systemPrompt: str,
  model: modelChoice,
  allowedPaths: listOf(str),
  permissions,
  look,
  state: agentState,
  stateDetail: optional(str),
  deskIndex: desk,
  costUsd: num,
  tokensIn: num,
  tokensOut: num,
  status: oneOf("active", "paused", "retired"),
  createdAt: str,
  urgent: optional(bool),
  currentTaskId: optional(str),
});

const task = shape({
  id: str,
  floorId: str,
  agentId: optional(str),
  title: str,
  description: str,
  status: oneOf("todo", "doing", "waiting", "interrupted", "done", "cancelled"),
  size: optional(taskSize),
  createdAt: str,
  updatedAt: str,
});

const approval = shape({
  id: str,
  agentId: str,
  kind: str,
  description: str,
  payload: optional(freeRecord),
  status: oneOf("pending", "approved", "denied"),
  ts: str,
});

const message = shape({ id: str, agentId: str, role: oneOf("agent", "user"), text: str, ts: str });
const visitor = shape({ id: str, cwd: str, floorId: optional(str), lastEvent: str, lastSeen: str });
const role = shape({
  key: str,
  label: str,
  icon: str,
  permissions,
  model: modelChoice,
  handoffWords: listOf(str),
  prompt: str,
  archived: optional(bool),
});
const rosterEntry = shape({
  id: str,
  floorId: str,
  name: str,
  role: str,
  description: str,
  systemPrompt: str,
  model: modelChoice,
  permissions,
  look,
  agentId: optional(str),
  sourceFile: optional(str),
  createdAt: str,
});
const economySettings = shape({
  enabled: bool,
  currency: str,
  floorCapital: num,
  buildingCapital: num,
  taskValue: shape({ S: num, M: num, L: num }),
  defaultSize: taskSize,
  handoffSize: taskSize,
  qualityBonus: num,
  salary: mapOf(num),
  defaultSalary: num,
  modelFactor: mapOf(num),
  rentRate: num,
  operations: bool,
  usdToCurrency: num,
});
const economyEntry = shape({
  id: str,
  ts: str,
  account: str,
  kind: str,
  amount: money,
  taskId: optional(str),
  agentId: optional(str),
  note: str,
});
const economy = shape({ settings: economySettings, balances: mapOf(money), month: listOf(economyEntry) });
const quota = shape({
  status: oneOf("ok", "warning", "limit"),
  utilization: optional(num),
  window: optional(str),
  resetsAt: optional(str),
});
const setup = shape({ done: optional(bool), baseDir: optional(str), ownerName: optional(str), companyName: optional(str) });
const auth = oneOf("plan", "api");
const claudeLogin = shape({ state: oneOf("waiting", "done", "failed"), url: optional(str), error: optional(str) });

const snapshot = shape({
  floors: listOf(floor),
  agents: listOf(agent),
  messages: listOf(message),
  approvals: listOf(approval),
  tasks: optional(listOf(task)),
  visitors: optional(listOf(visitor)),
  auth: optional(auth),
  quota: optional(quota),
  economy: optional(economy),
  roles: optional(listOf(role)),
  roster: optional(listOf(rosterEntry)),
  setup: optional(setup),
  checkpoints: optional(mapOf(str)),
});

// A snapshot is the whole building: one bad record in it must not cost the
// user every good one, so its lists are checked record by record.
const requiredLists = { floors: floor, agents: agent, messages: message, approvals: approval };
const optionalLists = { tasks: task, visitors: visitor, roles: role, roster: rosterEntry };
const optionalValues = { auth, quota, setup };

interface Cleaned<T> {
  value: T;
  dropped: number;
}

function keepWellFormed(list: unknown[], check: Check): Cleaned<unknown[]> {
  const kept = list.filter(check);
  return { value: kept.length === list.length ? list : kept, dropped: list.length - kept.length };
}

function cleanEconomy(value: Record<string, unknown>): Cleaned<unknown> {
  if (!economySettings(value.settings) || !isRecord(value.balances) || !Array.isArray(value.month)) {
    return { value: null, dropped: 1 };
  }
  const balances = Object.entries(value.balances).filter(([, amount]) => money(amount));
  const month = keepWellFormed(value.month, economyEntry);
  const droppedBalances = Object.keys(value.balances).length - balances.length;
  if (droppedBalances === 0 && month.dropped === 0) return { value, dropped: 0 };
  return {
    value: { ...value, balances: Object.fromEntries(balances), month: month.value },
    dropped: droppedBalances + month.dropped,
  };
}

/** The snapshot with its malformed records left out, or a problem when it is not a snapshot at all. */
function cleanSnapshot(value: unknown): Cleaned<Snapshot> | string {
  if (!isRecord(value)) return `"snapshot" with a missing or malformed snapshot`;
  const cleaned: Record<string, unknown> = { ...value };
  let dropped = 0;
  for (const [name, check] of Object.entries(requiredLists)) {
    const list = value[name];
    if (!Array.isArray(list)) return `"snapshot" with a missing or malformed ${name}`;
    const kept = keepWellFormed(list, check);
    cleaned[name] = kept.value;
    dropped += kept.dropped;
  }
  for (const [name, check] of Object.entries(optionalLists)) {
    const list = value[name];
    if (list === undefined || list === null) continue;
    if (!Array.isArray(list)) {
      delete cleaned[name];
      dropped += 1;
      continue;
    }
    const kept = keepWellFormed(list, check);
    cleaned[name] = kept.value;
    dropped += kept.dropped;
  }
  for (const [name, check] of Object.entries(optionalValues)) {
    if (value[name] === undefined || value[name] === null || check(value[name])) continue;
    delete cleaned[name];
    dropped += 1;
  }
  if (value.economy !== undefined && value.economy !== null) {
    const economyValue = isRecord(value.economy) ? cleanEconomy(value.economy) : { value: null, dropped: 1 };
    if (economyValue.value === null) delete cleaned.economy;
    else cleaned.economy = economyValue.value;
    dropped += economyValue.dropped;
  }
  if (value.checkpoints !== undefined && value.checkpoints !== null) {
    if (!isRecord(value.checkpoints)) {
      delete cleaned.checkpoints;
      dropped += 1;
    } else {
      const kept = Object.entries(value.checkpoints).filter(([, at]) => str(at));
      const lost = Object.keys(value.checkpoints).length - kept.length;
      if (lost > 0) cleaned.checkpoints = Object.fromEntries(kept);
      dropped += lost;
    }
  }
  return { value: cleaned as unknown as Snapshot, dropped };
}

const eventFields: Record<BackendEventType, Record<string, Check>> = {
  snapshot: { snapshot },
  "floor.created": { floor },
  "floor.updated": { floor },
  "floor.archived": { floorId: str },
  "agent.created": { agent },
  "agent.updated": { agent },
  "agent.state": { agentId: str, state: agentState, detail: optional(str) },
  "agent.message": { id: optional(str), agentId: str, role: oneOf("agent", "user"), text: str },
  "agent.stream": { agentId: str, text: optional(str) },
  "agent.tool": { agentId: str, tool: str, summary: str },
  "agent.approval.requested": {
    approvalId: str,
    agentId: str,
    kind: optional(str),
    description: str,
    payload: optional(freeRecord),
  },
  "agent.approval.resolved": { approvalId: str, approved: bool },
  "agent.handoff": { fromId: str, toId: str, summary: str },
  "agent.moved": { agentId: str, floorId: str, deskIndex: optional(desk) },
  "agent.paused": { agentId: str },
  "agent.resumed": { agentId: str },
  "agent.retired": { agentId: str },
  "agent.cost": { agentId: str, tokensIn: num, tokensOut: num, usd: num },
  "agent.checkpoint": { agentId: str, at: str },
  "task.created": { task },
  "task.updated": { task },
  "visitor.seen": { visitor, tool: optional(shape({ tool: str, summary: str })) },
  "visitor.gone": { visitorId: str },
  "plan.quota": { quota },
  "economy.entry": { entry: economyEntry },
  "economy.settings": { settings: economySettings },
  "role.updated": { role },
  "roster.updated": { entry: rosterEntry },
  "setup.updated": { setup },
  "auth.updated": { auth },
  "claude.login": { login: claudeLogin },
  notice: { text: str },
};

export const backendEventTypes = Object.keys(eventFields) as BackendEventType[];

// Every event passes through here, so each type's checks are listed once.
const eventChecks = new Map(backendEventTypes.map((type) => [type as string, Object.entries(eventFields[type])]));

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
 * The event to apply, or null when it must be dropped. A malformed event is
 * dropped whole with a console warning; a snapshot keeps its well-formed
 * records and drops only the malformed ones, with one warning that says how
 * many were dropped.
 */
export function acceptEvent(value: unknown, from: string): BackendEvent | null {
  if (isRecord(value) && value.type === "snapshot" && typeof value.ts === "string") {
    const cleaned = cleanSnapshot(value.snapshot);
    if (typeof cleaned === "string") {
      console.warn(`NIRAL: ignored ${from} (${cleaned})`);
      return null;
    }
    if (cleaned.dropped === 0) return withTotalsInRange(value as unknown as BackendEvent, from);
    const records = cleaned.dropped === 1 ? "1 malformed record" : `${cleaned.dropped} malformed records`;
    console.warn(`NIRAL: applied a snapshot without ${records}`);
    return withTotalsInRange({ ...(value as { ts: string }), type: "snapshot", snapshot: cleaned.value }, from);
  }
  const problem = eventProblem(value);
  if (problem !== null) {
    console.warn(`NIRAL: ignored ${from} (${problem})`);
    return null;
  }
  return withTotalsInRange(value as BackendEvent, from);
}

/** The checks of the records the store holds, for code that must tell a well-formed record from another. */
export const wellFormed = {
  floor,
  agent,
  task,
  approval,
  message,
  visitor,
  role,
  rosterEntry,
  economyEntry,
  economySettings,
  quota,
  setup,
  claudeLogin,
} as const satisfies Record<string, Check>;
