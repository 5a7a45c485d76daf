import type { Agent } from "../core/records";
import { desksPerFloor } from "../core/floors";
import { monitorOnStates } from "./palette";

/** Workstations on a storey: one per desk up to the highest one in use, at least 3, at most 6. */
export function workstationCount(agents: readonly Pick<Agent, "deskIndex">[]): number {
  let highest = -1;
  for (const agent of agents) if (Number.isFinite(agent.deskIndex)) highest = Math.max(highest, agent.deskIndex);
  return Math.min(desksPerFloor, Math.max(3, highest + 1));
}

/** Which monitors are lit, by desk: when two agents claim one desk, the later one decides. */
export function litMonitors(agents: readonly Pick<Agent, "deskIndex" | "state">[], count: number): boolean[] {
  const lit = new Array<boolean>(count).fill(false);
  for (const agent of agents) {
    if (agent.deskIndex >= 0 && agent.deskIndex < count) lit[agent.deskIndex] = monitorOnStates.has(agent.state);
  }
  return lit;
}
