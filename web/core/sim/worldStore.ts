import type { Agent, Floor } from "../records";
import { isBackendEvent } from "../eventCheck";
import { desksPerFloor } from "../floors";
import { perfWorld, seedWorld, type SimulatorWorld } from "./worlds";

export const worldStorageKey = "calvorna.mundo.v1";

/** The part of local storage the simulator uses. */
export type WorldStorage = Pick<Storage, "getItem" | "setItem">;

/** The page's local storage, or null where there is none or it may not be touched. */
export function pageStorage(): WorldStorage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

// Stored records go out as events, so each must pass the same check as the
// event that will carry it; a desk outside the floor would have no place in
// the scene.
const isFloorRecord = (floor: unknown): floor is Floor =>
  isBackendEvent({ type: "floor.created", ts: "", floor });
const isAgentRecord = (agent: unknown): agent is Agent =>
  isBackendEvent({ type: "agent.created", ts: "", agent }) &&
  (agent as Agent).deskIndex >= 0 &&
  (agent as Agent).deskIndex < desksPerFloor;

function parseWorld(text: string): SimulatorWorld | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const { floors, agents } = value as Record<string, unknown>;
  if (!Array.isArray(floors) || !Array.isArray(agents)) return null;
  if (!floors.every(isFloorRecord) || !agents.every(isAgentRecord)) return null;
  return { floors, agents: agents.map(atRest) };
}

/**
 * The world a start begins from: the test world with the `perf` switch, else
 * the stored world when it is sound, else the seed world.
 */
export function loadSimulatorWorld(storage: WorldStorage | null, perf: boolean): SimulatorWorld {
  if (perf) return perfWorld();
  let text: string | null = null;
  try {
    text = storage?.getItem(worldStorageKey) ?? null;
  } catch {
    text = null;
  }
  return (text !== null && parseWorld(text)) || seedWorld();
}

/** An agent as it is stored: idle, no detail, and active unless retired. */
function atRest(agent: Agent): Agent {
  const { stateDetail: _detail, currentTaskId: _task, ...rest } = agent;
  return { ...rest, state: "idle", status: agent.status === "retired" ? "retired" : "active" };
}

/**
 * Stores floors as they are and agents at rest: idle, no detail, and active
 * unless retired, so a paused agent works again after a reload.
 */
export function saveSimulatorWorld(world: SimulatorWorld, storage: WorldStorage | null): void {
  try {
    storage?.setItem(worldStorageKey, JSON.stringify({ floors: world.floors, agents: world.agents.map(atRest) }));
  } catch {
    // Full or refused storage: the previously stored world stays.
  }
}
