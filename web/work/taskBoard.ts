// What the task board derives from the store: its columns, the cards each
// draws, who may take a task, where a new task goes, and what each card
// offers for the task's status (the tasks it shows: shownTasks).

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

/** How many cards a column draws at first, and how many more each "Mostrar N más" or "Mostrar N anteriores" adds. */
export const columnPage = 20;

/** The cards a column draws: its tasks from `from` up to, not including, `to`. */
export interface CardRange {
  from: number;
  to: number;
}

export const firstPage: CardRange = { from: 0, to: columnPage };

/**
 * The cards a column of `total` tasks draws: the `asked` range, moved by
 * whole pages, keeping its length, to hold the task to reveal when the
 * column holds it at `revealAt` (−1: it does not), so the cost of showing a
 * task is one page wherever it lies; always within the column, never empty
 * while the column has tasks.
 */
export function drawnRange(total: number, asked: CardRange, revealAt: number): CardRange {
  let { from, to } = asked;
  if (revealAt >= 0 && (revealAt < from || revealAt >= to)) {
    const length = to - from;
    from = Math.floor(revealAt / columnPage) * columnPage;
    to = from + length;
  }
  if (from >= total) from = Math.max(0, Math.floor((total - 1) / columnPage) * columnPage);
  return { from, to: Math.max(from, Math.min(to, total)) };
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
