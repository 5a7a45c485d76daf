import type { Snapshot } from "./events";
import { heldValue, valuesOf, type KeyedMap } from "./keyedMap";
import type { StoreData } from "./state";

function plainRecord<T>(map: KeyedMap<T>): Record<string, T> {
  return Object.fromEntries(Object.keys(map).map((key) => [key, heldValue(map, key) as T]));
}

/**
 * The building a store holds, as the backend would send it: what another
 * window needs to show the same world from this moment on, in plain arrays
 * and records that can be posted to it.
 */
export function snapshotOf(state: StoreData): Snapshot {
  return {
    floors: [...valuesOf(state.floors)],
    agents: [...valuesOf(state.agents)],
    messages: [...state.messages],
    approvals: [...valuesOf(state.approvals)],
    tasks: [...valuesOf(state.tasks)],
    visitors: [...valuesOf(state.visitors)],
    auth: state.auth,
    quota: state.quota,
    economy: state.economy && {
      settings: state.economy.settings,
      balances: plainRecord(state.economy.balances),
      month: [...state.economy.month],
    },
    roles: [...valuesOf(state.roles)],
    roster: [...valuesOf(state.roster)],
    setup: state.setup,
    checkpoints: plainRecord(state.checkpoints),
  };
}
