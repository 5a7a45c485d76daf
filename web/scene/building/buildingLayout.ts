import type { Agent, Floor, Visitor } from "../../core/records";

export const unselectedFloorDim = 0.6;
export const storeyHeight = 3;
export const shaftSpot = { x: -5.1, z: -3.1 } as const;

/** Agents by floor id, in store order. */
export function agentsByFloor(agents: readonly Agent[]): Map<string, Agent[]> {
  const groups = new Map<string, Agent[]>();
  for (const agent of agents) {
    const group = groups.get(agent.floorId);
    if (group) group.push(agent);
    else groups.set(agent.floorId, [agent]);
  }
  return groups;
}

/** Visitors sorted by id, each on its active floor or else in the lobby (key null); a visitor's index is its place in its group. */
export function visitorsByStorey(visitors: readonly Visitor[], activeFloorIds: ReadonlySet<string>): Map<string | null, Visitor[]> {
  const groups = new Map<string | null, Visitor[]>();
  for (const visitor of [...visitors].sort((a, b) => a.id.localeCompare(b.id))) {
    const key = visitor.floorId && activeFloorIds.has(visitor.floorId) ? visitor.floorId : null;
    const group = groups.get(key);
    if (group) group.push(visitor);
    else groups.set(key, [visitor]);
  }
  return groups;
}

export interface ShaftLayout {
  base: number;
  height: number;
  stops: number[];
  cabinTarget: number;
}

/**
 * The elevator shaft: the whole stack in the cut view, one storey in the
 * floor view. The cabin heads for `elevatorLevel`, but never leaves the
 * shaft: bound for a storey the shaft does not reach, it waits at the
 * nearest stop it has.
 */
export function shaftLayout(floorCount: number, shownStorey: number | null, elevatorLevel: number): ShaftLayout {
  const base = shownStorey !== null ? storeyHeight * shownStorey : 0;
  // One storey in the floor view: a wall (2.2) and a slab (0.2).
  const height = shownStorey !== null ? 2.4 : storeyHeight * (floorCount + 1) + 2.2;
  const stops = shownStorey !== null ? [0] : Array.from({ length: floorCount + 1 }, (_, i) => storeyHeight * i);
  const wanted = storeyHeight * elevatorLevel - base;
  const cabinTarget = Math.min(Math.max(wanted, stops[0]), stops[stops.length - 1]);
  return { base, height, stops, cabinTarget };
}

/** Next cabin height: closes in at 3 times the remaining distance per second, never slower than 0.4, never past the target. */
export function cabinStep(y: number, target: number, frameStep: number): number {
  const d = target - y;
  const dt = Math.min(Math.max(frameStep, 0), 0.1);
  return y + Math.sign(d) * Math.min(Math.abs(d), Math.max(0.4, 3 * Math.abs(d)) * dt);
}

/** A storey's fade: in the cut view with a floor selected, every other floor fades. */
export function storeyDim(floorId: string, floorView: boolean, selectedFloorId: string | null): number {
  return !floorView && selectedFloorId !== null && floorId !== selectedFloorId ? unselectedFloorDim : 0;
}

export function listEqual<T>(a: readonly T[], b: readonly T[]): boolean {
  return a.length === b.length && a.every((item, i) => item === b[i]);
}

export type { Floor };
