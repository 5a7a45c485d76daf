// A long history for the benchmarks and the browser tests: 20 floors, 120
// agents, 30,000 tasks (one in six cancelled, so 25,000 on the board) and
// 20,000 chat lines, as one snapshot a backend would push.
import { defaultEconomySettings } from "../core/economy";
import type { BackendEvent } from "../core/events";
import type { Message, Task, TaskStatus } from "../core/records";
import { makeAgent, makeFloor, makeTask } from "../core/testFixtures";

export const floorCount = 20;
export const agentCount = 120;
export const taskCount = 30_000;
export const messageCount = 20_000;

const heldStatuses: TaskStatus[] = ["done", "done", "done", "cancelled", "interrupted", "todo"];

/**
 * The snapshot of the long history. `taskTime` gives each task its last
 * change (all now unless given), which orders the board.
 */
export function longHistorySnapshot(taskTime: (index: number) => string = () => new Date().toISOString()): BackendEvent & {
  type: "snapshot";
} {
  const now = new Date().toISOString();
  const tasks: Task[] = Array.from({ length: taskCount }, (_, i) =>
    makeTask({
      id: `t${i}`,
      floorId: `f${i % floorCount}`,
      agentId: `a${i % agentCount}`,
      title: `Tarea ${i} del historial largo`,
      description: i % 3 === 0 ? `Detalle de la tarea ${i}` : "",
      status: heldStatuses[i % heldStatuses.length],
      updatedAt: taskTime(i),
    }),
  );
  const messages: Message[] = Array.from({ length: messageCount }, (_, i) => ({
    id: `m${i}`,
    agentId: `a${i % agentCount}`,
    role: i % 2 ? "agent" : "user",
    text: `línea ${i} de la conversación`,
    ts: now,
  }));
  return {
    type: "snapshot",
    ts: now,
    snapshot: {
      floors: Array.from({ length: floorCount }, (_, i) => makeFloor({ id: `f${i}`, name: `Piso ${i + 1}`, level: i + 1 })),
      agents: Array.from({ length: agentCount }, (_, i) =>
        makeAgent({ id: `a${i}`, floorId: `f${i % floorCount}`, name: `Agente ${i}`, deskIndex: Math.floor(i / floorCount) }),
      ),
      messages,
      tasks,
      approvals: [],
      economy: { settings: defaultEconomySettings, balances: {}, month: [] },
    },
  };
}

/** Task `index`'s last change: one a minute, the latest task most recent, ending now. */
export function minuteApart(index: number): string {
  return new Date(Date.now() - (taskCount - index) * 60_000).toISOString();
}
