import { heldValue, valuesOf, type KeyedMap } from "./keyedMap";
import type { Agent } from "./records";

// Lists that name agents (the task board, the search palette) show who they
// are and where, not what they are doing; agents change state many times a
// second, so these views read a map that changes only when an agent is added,
// removed, renamed, given another role, moved or changes status.

export type ListedAgent = Pick<Agent, "id" | "name" | "role" | "floorId" | "status">;

const listedFields = ["name", "role", "floorId", "status"] as const satisfies readonly (keyof ListedAgent)[];

let last: { agents: KeyedMap<Agent> | null; listed: KeyedMap<ListedAgent>; count: number } = {
  agents: null,
  listed: {},
  count: 0,
};

function sameListing(agents: KeyedMap<Agent>, listed: KeyedMap<ListedAgent>, listedCount: number): boolean {
  let count = 0;
  for (const agent of valuesOf(agents)) {
    count += 1;
    const before = heldValue(listed, agent.id);
    if (before === undefined || listedFields.some((field) => before[field] !== agent[field])) return false;
  }
  return count === listedCount;
}

/** The store's agents as lists show them: the same map as last time while nothing listed has changed. */
export function listedAgents(agents: KeyedMap<Agent>): KeyedMap<ListedAgent> {
  if (agents === last.agents) return last.listed;
  const keep = last.agents !== null && sameListing(agents, last.listed, last.count);
  last = { agents, listed: keep ? last.listed : agents, count: keep ? last.count : [...valuesOf(agents)].length };
  return last.listed;
}
