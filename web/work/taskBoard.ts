// What the task board derives from the store: its columns, the tasks it
// shows, who may take a task, where a new task goes, and what each card
// offers for the task's status.

import { sizeLabels } from "../core/economy";
import { activeFloorsByLevel } from "../core/floors";
import { heldValue, valuesOf, type KeyedMap } from "../core/keyedMap";
import type { ListedAgent } from "../core/listedAgents";
import type { Agent, EconomySettings, Floor, Task, TaskSize, TaskStatus } from "../core/records";
import { roleIcon, type RoleTable } from "../core/roles";

export type BoardStatus = Exclude<TaskStatus, "cancelled">;

export const taskColumns: readonly { status: BoardStatus; label: string }[] = [
  { status: "todo", label: "Por hacer" },
  { status: "doing", label: "En curso" },
  { status: "waiting", label: "Esperando" },
  { status: "interrupted", label: "Interrumpidas" },
  { status: "done", label: "Hechas" },
];

const shownByFilter = new WeakMap<Readonly<Record<string, Task>>, Map<string, readonly Task[]>>();

/**
 * Tasks of the floor and agent filtered on (empty = any), cancelled ones
 * never, the latest change first. The open board asks on every change of the
 * store, which may hold a week of tasks, so each filter's list is worked out
 * once per version of the tasks and handed out again, the same array.
 */
export function shownTasks(tasks: Readonly<Record<string, Task>>, floorId: string, agentId: string): readonly Task[] {
  let lists = shownByFilter.get(tasks);
  if (lists === undefined) {
    lists = new Map();
    shownByFilter.set(tasks, lists);
  }
  const filter = `${floorId}\u0000${agentId}`;
  let shown = lists.get(filter);
  if (shown === undefined) {
    shown = [...valuesOf(tasks)]
      .filter(
        (task) =>
          task.status !== "cancelled" &&
          (floorId === "" || task.floorId === floorId) &&
          (agentId === "" || task.agentId === agentId),
      )
      .sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0));
    lists.set(filter, shown);
  }
  return shown;
}

/** The agents of a floor who can take tasks: every one that is not retired, in store order. */
export function candidates(agents: KeyedMap<ListedAgent>, floorId: string | undefined): ListedAgent[] {
  if (!floorId) return [];
  return [...valuesOf(agents)].filter((agent) => agent.floorId === floorId && agent.status !== "retired");
}

/** How an agent is named in the board's lists. */
export function agentOptionLabel(agent: Pick<Agent, "role" | "name" | "status">, roles: RoleTable): string {
  const label = `${roleIcon(roles, agent.role)} ${agent.name}`;
  return agent.status === "retired" ? `${label} (retirado)` : label;
}

/**
 * The floor filter the board can show: the asked floor while it is active; an
 * archived or unknown floor is not in the floor list, so the board shows all
 * floors instead of a filter the list cannot name.
 */
export function boardFloorFilter(floors: KeyedMap<Floor>, floorId: string): string {
  return heldValue(floors, floorId)?.status === "active" ? floorId : "";
}

/** The floor a new task is created on: the filtered floor, else the lowest active floor; never an archived one. */
export function creationFloor(floors: KeyedMap<Floor>, floorFilter: string): string | undefined {
  const shown = boardFloorFilter(floors, floorFilter);
  if (shown !== "") return shown;
  return activeFloorsByLevel(floors)[0]?.id;
}

const sizes: readonly TaskSize[] = ["S", "M", "L"];

export interface SizeOption {
  value: TaskSize | "";
  label: string;
}

/** The new-task form's sizes: the default first (empty value, so the backend applies it), then the others. */
export function newTaskSizeOptions(settings: EconomySettings): SizeOption[] {
  const text = (size: TaskSize) => `${sizeLabels[size]} (${settings.taskValue[size]} ${settings.currency})`;
  return [
    { value: "", label: text(settings.defaultSize) },
    ...sizes.filter((size) => size !== settings.defaultSize).map((size) => ({ value: size, label: text(size) })),
  ];
}

/** A card's sizes, each with what it is invoiced. */
export function cardSizeOptions(settings: EconomySettings): SizeOption[] {
  return sizes.map((size) => ({
    value: size,
    label: `${sizeLabels[size]} · ${settings.taskValue[size]} ${settings.currency}`,
  }));
}

export type CardAction = "start" | "resume" | "backToTodo" | "wait" | "done" | "reopen" | "cancel";

/**
 * The buttons of a card, in order. A task is handed to its agent only when
 * that agent is active: a paused or retired one would not take it.
 */
export function cardActions(status: BoardStatus, activeAssignee: boolean): CardAction[] {
  const start: CardAction[] = activeAssignee ? ["start"] : [];
  switch (status) {
    case "todo":
    case "waiting":
      return [...start, "done", "cancel"];
    case "doing":
      return ["wait", "done", "cancel"];
    case "interrupted":
      return [...(activeAssignee ? (["resume"] as const) : []), "backToTodo", "done", "cancel"];
    case "done":
      return ["reopen"];
  }
}

/** Whether the task's assignee is in the store and working (not paused, not retired). */
export function hasActiveAssignee(task: Pick<Task, "agentId">, agents: KeyedMap<ListedAgent>): boolean {
  if (!task.agentId) return false;
  return heldValue(agents, task.agentId)?.status === "active";
}
