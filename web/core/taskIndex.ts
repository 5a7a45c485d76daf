import { valuesOf, type KeyedMap } from "./keyedMap";
import type { Task, TaskStatus } from "./records";

// Views that show one agent ask for its tasks on every change of the store,
// and the store may hold a month of tasks, so the tasks are sorted by agent
// and by state once for each version of the task map. Events that touch no
// task keep the map, and with it the index, as they are.

type ByStatus = Map<TaskStatus, readonly Task[]>;

const none: readonly Task[] = Object.freeze([]);

let indexed: { tasks: KeyedMap<Task> | null; byAgent: Map<string, ByStatus> } = { tasks: null, byAgent: new Map() };

function indexFor(tasks: KeyedMap<Task>): Map<string, ByStatus> {
  if (tasks === indexed.tasks) return indexed.byAgent;
  const byAgent = new Map<string, Map<TaskStatus, Task[]>>();
  for (const task of valuesOf(tasks)) {
    if (!task.agentId) continue;
    let byStatus = byAgent.get(task.agentId);
    if (byStatus === undefined) {
      byStatus = new Map();
      byAgent.set(task.agentId, byStatus);
    }
    const list = byStatus.get(task.status);
    if (list === undefined) byStatus.set(task.status, [task]);
    else list.push(task);
  }
  indexed = { tasks, byAgent };
  return byAgent;
}

/** The agent's tasks in one state, in store order. */
export function tasksOfAgent(tasks: KeyedMap<Task>, agentId: string, status: TaskStatus): readonly Task[] {
  return indexFor(tasks).get(agentId)?.get(status) ?? none;
}
