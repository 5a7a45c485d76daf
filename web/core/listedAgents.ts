import { changedKeys, heldValue, mapOfEntries, valuesOf, type KeyedMap } from "./keyedMap";
import type { Agent } from "./records";

// Lists that name agents (the task board, the search palette) show who they
// are and where, not what they are doing; agents change state many times a
// second, so these views read a map that changes only when an agent is added,
// removed, renamed, given another role, moved or changes status.
//
// The check runs on every change of the agents, so it reads only the newest
// agents and plain maps of its own: reading an older version of a shared map
// walks back over every change made since (see keyedMap), and a busy building
// makes thousands of them. Where the shared map can tell which agents changed
// since the listing was last checked, only those are compared.

export type ListedAgent = Pick<Agent, "id" | "name" | "role" | "floorId" | "status">;

const listedFields = ["name", "role", "floorId", "status"] as const satisfies readonly (keyof ListedAgent)[];

interface Listing {
  agents: KeyedMap<Agent> | null;
  listed: KeyedMap<ListedAgent>;
  /** The agent records the listing was last checked against, by id. */
  checked: Map<string, Agent>;
}

let last: Listing = { agents: null, listed: mapOfEntries([]), checked: new Map() };

/** More changes than this since the last check: comparing every agent is as cheap. */
const fewChanges = 32;

/** Whether the record `agent` (absent: no such agent) lists as the one checked before under `id`; noted when it does. */
function checksAlike(listing: Listing, id: string, agent: Agent | undefined): boolean {
  const before = listing.checked.get(id);
  if (before === agent) return true;
  if (before === undefined || agent === undefined || listedFields.some((field) => before[field] !== agent[field])) return false;
  listing.checked.set(id, agent);
  return true;
}

/** Whether `agents` lists as `listing` does; it notes the records it found alike, so they are not compared again. */
function listsAlike(agents: KeyedMap<Agent>, listing: Listing): boolean {
  const changed = listing.agents === null ? undefined : changedKeys(listing.agents, agents, fewChanges);
  if (changed) return [...changed].every((id) => checksAlike(listing, id, heldValue(agents, id)));
  let count = 0;
  for (const agent of valuesOf(agents)) {
    count += 1;
    if (!checksAlike(listing, agent.id, agent)) return false;
  }
  return count === listing.checked.size;
}

function listingOf(agents: KeyedMap<Agent>): Listing {
  const checked = new Map<string, Agent>();
  for (const agent of valuesOf(agents)) checked.set(agent.id, agent);
  const listed = mapOfEntries(
    [...checked.values()].map(({ id, name, role, floorId, status }) => [id, { id, name, role, floorId, status }] as const),
  );
  return { agents, listed, checked };
}

/** The store's agents as lists show them: the same map as last time while nothing listed has changed. */
export function listedAgents(agents: KeyedMap<Agent>): KeyedMap<ListedAgent> {
  if (agents === last.agents) return last.listed;
  if (last.agents !== null && listsAlike(agents, last)) last.agents = agents;
  else last = listingOf(agents);
  return last.listed;
}
