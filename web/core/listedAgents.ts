import { mapOfEntries, valuesOf, type KeyedMap } from "./keyedMap";
import type { Agent } from "./records";

// Lists that name agents (the task board, the search palette) show who they
// are and where, not what they are doing; agents change state many times a
// second, so these views read a map that changes only when an agent is added,
// removed, renamed, given another role, moved or changes status.
//
// The check runs on every change of the agents, so it reads only the newest
// agents and plain maps of its own: reading an older version of a shared map
// walks back over every change made since (see keyedMap), and a busy building
// makes thousands of them.

export type ListedAgent = Pick<Agent, "id" | "name" | "role" | "floorId" | "status">;

const listedFields = ["name", "role", "floorId", "status"] as const satisfies readonly (keyof ListedAgent)[];

interface Listing {
  agents: KeyedMap<Agent> | null;
  listed: KeyedMap<ListedAgent>;
  /** The agent records the listing was last checked against, by id. */
  checked: Map<string, Agent>;
}

let last: Listing = { agents: null, listed: mapOfEntries([]), checked: new Map() };

/** Whether `agents` lists as `listing` does; it notes the records it found alike, so they are not compared again. */
function listsAlike(agents: KeyedMap<Agent>, listing: Listing): boolean {
  let count = 0;
  for (const agent of valuesOf(agents)) {
    count += 1;
    const before = listing.checked.get(agent.id);
    if (before === agent) continue;
    if (before === undefined || listedFields.some((field) => before[field] !== agent[field])) return false;
    listing.checked.set(agent.id, agent);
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
