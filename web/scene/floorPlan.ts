import { desksPerFloor, type Agent } from "../core/records";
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

/**
 * Where the name and logo hang on the back wall. In the cut view the camera
 * looks up the storey at 9° from the open corner, so the slab above hides
 * the upper wall more the farther left a point is: at the sign's height only
 * the wall right of x ≈ 1.6 stays in sight. Name and logo share that stretch,
 * the logo at its right end, the name centred in what is left.
 */
export const wallSigns = {
  /** The stretch of back wall in sight at the sign's height. */
  left: 1.8,
  right: 5.5,
  nameY: 1.6,
  logo: { x: 4.85, y: 1.45 },
  /** Half the logo's widest backing (1.1 + 0.12) and a gap before the name. */
  logoReach: 0.61 + 0.15,
} as const;

/** The name sign's centre and the widest its text may be, with or without a logo beside it. */
export function nameSignSpan(hasLogo: boolean): { x: number; width: number } {
  const right = hasLogo ? wallSigns.logo.x - wallSigns.logoReach : wallSigns.right;
  return { x: (wallSigns.left + right) / 2, width: right - wallSigns.left };
}
