import type { Agent, Floor } from "../records";
import { isBackendEvent } from "../eventCheck";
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
// event that will carry it (a desk outside the floor included).
const isFloorRecord = (floor: unknown): floor is Floor => isBackendEvent({ type: "floor.created", ts: "", floor });
const isAgentRecord = (agent: unknown): agent is Agent => isBackendEvent({ type: "agent.created", ts: "", agent });

/** The well-formed records of a stored list, the first of each id. */
function soundRecords<T extends { id: string }>(list: unknown[], isRecord: (value: unknown) => value is T): T[] {
  const seen = new Set<string>();
  return list.filter((value): value is T => {
    if (!isRecord(value) || seen.has(value.id)) return false;
    seen.add(value.id);
    return true;
  });
}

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
  // One bad record must not cost the user the rest of the world, which the
  // seed world would then overwrite at the next change.
  const world = { floors: soundRecords(floors, isFloorRecord), agents: soundRecords(agents, isAgentRecord).map(atRest) };
  const kept = world.floors.length + world.agents.length;
  const dropped = floors.length + agents.length - kept;
  if (dropped > 0 && kept === 0) {
    // Nothing of the user's is left to keep: an empty building would help nobody.
    console.warn(`NIRAL: the stored simulator world held only malformed records (${dropped}); the seed world was loaded`);
    return null;
  }
  if (dropped > 0) console.warn(`NIRAL: the stored simulator world was loaded without ${dropped} malformed records`);
  return world;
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
 * unless retired, so a paused agent works again after a reload. False when
 * nothing was kept: the storage refused it (full, or not allowed; the
 * previously stored world then stays) or the browser has no storage at all.
 */
export function saveSimulatorWorld(world: SimulatorWorld, storage: WorldStorage | null): boolean {
  if (!storage) return false;
  try {
    storage.setItem(worldStorageKey, JSON.stringify({ floors: world.floors, agents: world.agents.map(atRest) }));
    return true;
  } catch {
    return false;
  }
}
