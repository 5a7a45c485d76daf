// The tasks the board shows, newest change first. The open board asks on
// every change of the store, which may hold months of tasks: each version of
// the tasks gets its lists once per filter; a version that differs from the
// one asked about before in a few tasks (as the store's shared map tells)
// gets them from that version's lists, by taking out and putting in only
// those tasks, instead of sorting them all again; a list in which nothing
// changed is handed out again, the same array.

import { changedKeys, heldValue, valuesOf, type KeyedMap } from "../core/keyedMap";
import type { Task, TaskStatus } from "../core/records";

/** Most recent change first (the ISO-8601 texts compared); between equal times, by id, so every way to a list gives the same order. */
export function newestFirst(a: Task, b: Task): number {
  if (a.updatedAt !== b.updatedAt) return a.updatedAt < b.updatedAt ? 1 : -1;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

interface Changes {
  /** The version asked about before. */
  from: KeyedMap<Task>;
  /** The records of the changed tasks in `from`, for those it held; their records now, for those still held. Absent when the map cannot tell (a small map, a new snapshot). */
  records?: { before: Task[]; after: Task[] };
}

/** More changes than this since the version asked about before (a new snapshot): sorting them all again is cheaper. */
const manyChanges = 256;

let lastAsked: { tasks: KeyedMap<Task>; changes: Changes | null } | null = null;

/** What differs from the version asked about before; null when none was. */
function changesSince(tasks: KeyedMap<Task>): Changes | null {
  if (lastAsked?.tasks === tasks) return lastAsked.changes;
  const from = lastAsked?.tasks;
  let changes: Changes | null = null;
  if (from) {
    changes = { from };
    const keys = changedKeys(from, tasks, manyChanges);
    if (keys) {
      // All the older records first, then all the newer: each switch between versions of the map costs a walk.
      const then = [...keys].map((id) => heldValue(from, id));
      const now = [...keys].map((id) => heldValue(tasks, id));
      const records = { before: [] as Task[], after: [] as Task[] };
      then.forEach((record, i) => {
        if (record === now[i]) return;
        if (record) records.before.push(record);
        if (now[i]) records.after.push(now[i]!);
      });
      changes.records = records;
    }
  }
  lastAsked = { tasks, changes };
  return changes;
}

/** Where `task` goes in a list in the shown order: after every task that comes before it. */
function placeOf(list: readonly Task[], task: Task): number {
  let low = 0;
  let high = list.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (newestFirst(list[middle], task) < 0) low = middle + 1;
    else high = middle;
  }
  return low;
}

/**
 * The list after the changes, or undefined when the list does not hold what
 * it should (it is then made anew). One new array however many tasks changed:
 * the pieces between the places that change are cut out and joined once (a
 * copy per change would copy a list of thousands again for each).
 */
function changedList(
  list: readonly Task[],
  { before, after }: { before: Task[]; after: Task[] },
  shown: (task: Task) => boolean,
): readonly Task[] | undefined {
  const leaving = before.filter(shown);
  const entering = after.filter(shown);
  if (leaving.length === 0 && entering.length === 0) return list;
  // Each change as a place in the old list: a task put in goes before the task at its place, one that leaves is skipped.
  const cuts: { at: number; task?: Task }[] = [];
  for (const task of leaving) {
    const at = placeOf(list, task);
    if (list[at] !== task) return undefined;
    cuts.push({ at });
  }
  for (const task of entering) cuts.push({ at: placeOf(list, task), task });
  // By place; the tasks put in at one place in the shown order.
  cuts.sort((a, b) => a.at - b.at || (a.task && b.task ? newestFirst(a.task, b.task) : 0));
  const pieces: (readonly Task[] | Task)[] = [];
  let from = 0;
  for (const { at, task } of cuts) {
    if (at > from) pieces.push(list.slice(from, at));
    if (task) {
      pieces.push(task);
      from = Math.max(from, at);
    } else from = at + 1;
  }
  // concat flattens the arrays and keeps the tasks: one copy of the list.
  return ([] as Task[]).concat(...pieces, list.slice(from));
}

const sameItems = (a: readonly Task[], b: readonly Task[]) => a.length === b.length && a.every((task, i) => task === b[i]);

type Filter = { floorId: string; agentId: string };

const passes = ({ floorId, agentId }: Filter, status: TaskStatus | undefined) => (task: Task) =>
  task.status !== "cancelled" &&
  (status === undefined || task.status === status) &&
  (floorId === "" || task.floorId === floorId) &&
  (agentId === "" || task.agentId === agentId);

const listsByVersion = new WeakMap<KeyedMap<Task>, Map<string, readonly Task[]>>();
const listKey = ({ floorId, agentId }: Filter, status: TaskStatus | undefined) => `${floorId}\u0000${agentId}\u0000${status ?? ""}`;

/** The lists of `statuses` (undefined: every status but cancelled) under one filter; those not known yet are sorted in one pass over the tasks. */
function listsOf(tasks: KeyedMap<Task>, filter: Filter, statuses: readonly (TaskStatus | undefined)[]): (readonly Task[])[] {
  let lists = listsByVersion.get(tasks);
  if (lists === undefined) {
    lists = new Map();
    listsByVersion.set(tasks, lists);
  }
  const known = lists;
  const changes = changesSince(tasks);
  const earlier = changes ? listsByVersion.get(changes.from) : undefined;
  const found = statuses.map((status) => {
    const key = listKey(filter, status);
    const held = known.get(key);
    if (held !== undefined) return held;
    const before = earlier?.get(key);
    if (!changes?.records || !before) return undefined;
    const list = changedList(before, changes.records, passes(filter, status));
    if (list) known.set(key, list);
    return list;
  });
  const missing = statuses.flatMap((status, index) =>
    found[index] === undefined ? [{ index, shown: passes(filter, status), list: [] as Task[] }] : [],
  );
  if (missing.length === 0) return found as (readonly Task[])[];
  for (const task of valuesOf(tasks)) for (const entry of missing) if (entry.shown(task)) entry.list.push(task);
  for (const { index, list } of missing) {
    list.sort(newestFirst);
    const key = listKey(filter, statuses[index]);
    const before = earlier?.get(key);
    const kept = before && sameItems(before, list) ? before : list;
    known.set(key, kept);
    found[index] = kept;
  }
  return found as (readonly Task[])[];
}

/**
 * Tasks of the floor, agent and status filtered on (empty or absent = any),
 * cancelled ones never, the latest change first. The same array for the same
 * version of the tasks and the same filter, and for a version in which none
 * of the listed tasks changed, none left and none came in.
 */
export function shownTasks(tasks: KeyedMap<Task>, floorId: string, agentId: string, status?: TaskStatus): readonly Task[] {
  return listsOf(tasks, { floorId, agentId }, [status])[0];
}

const columnsByVersion = new WeakMap<KeyedMap<Task>, Map<string, readonly (readonly Task[])[]>>();

/**
 * The shown tasks of each status in `statuses`, in that order; the same
 * array as for the version before while none of the lists changed, so a
 * view that selects it from the store on every event compares one value.
 */
export function shownColumns(
  tasks: KeyedMap<Task>,
  floorId: string,
  agentId: string,
  statuses: readonly TaskStatus[],
): readonly (readonly Task[])[] {
  let held = columnsByVersion.get(tasks);
  if (held === undefined) {
    held = new Map();
    columnsByVersion.set(tasks, held);
  }
  const key = `${floorId}\u0000${agentId}\u0000${statuses.join()}`;
  const kept = held.get(key);
  if (kept !== undefined) return kept;
  const lists = listsOf(tasks, { floorId, agentId }, statuses);
  const from = changesSince(tasks)?.from;
  const before = from ? columnsByVersion.get(from)?.get(key) : undefined;
  const columns = before && lists.every((list, index) => list === before[index]) ? before : lists;
  held.set(key, columns);
  return columns;
}
