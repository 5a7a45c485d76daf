import type { EconomyEntry, EconomySettings, Role, RosterEntry } from "../records";
import { defaultEconomySettings } from "../economy";
import { builtInRoleList, builtInRoles } from "../roles";

/**
 * What every simulator of one page shares and nothing stores: a simulator
 * started later in the same page carries on with the same economy, ledger,
 * roles and roster, so opening capital is never booked twice.
 */
export interface SimulatedPageState {
  economySettings: EconomySettings;
  /** Every entry booked, in booking order. */
  ledger: EconomyEntry[];
  /** By role key, built-in roles first in their order. */
  roles: Map<string, Role>;
  roster: Map<string, RosterEntry>;
}

export function createPageState(): SimulatedPageState {
  return {
    economySettings: structuredClone(defaultEconomySettings),
    ledger: [],
    roles: new Map(builtInRoleList.map((role) => [role.key, structuredClone(builtInRoles[role.key])])),
    roster: new Map(),
  };
}

let pageWide: SimulatedPageState | null = null;

/** The one shared state of this page, made on first use. */
export function pageSimulatedState(): SimulatedPageState {
  pageWide ??= createPageState();
  return pageWide;
}
