import type { BackendEvent } from "./events";
import type { Agent } from "./records";

// An agent's running totals (cost in dollars, tokens in and out) only ever
// grow from zero, and the page adds and compares them: a negative total, or
// one past the range where numbers stay exact, is a backend fault. Such a
// total is clamped into range with a warning rather than costing the user the
// agent or the event.

const totalFields = ["costUsd", "tokensIn", "tokensOut"] as const;
const costFields = ["usd", "tokensIn", "tokensOut"] as const;

/** The total clamped to 0 … Number.MAX_SAFE_INTEGER; null when it was in range. */
function clamped(value: number): number | null {
  if (value < 0) return 0;
  if (value > Number.MAX_SAFE_INTEGER) return Number.MAX_SAFE_INTEGER;
  return null;
}

function agentInRange(agent: Agent, clampedFields: string[]): Agent {
  let fixed: Agent | null = null;
  for (const field of totalFields) {
    const value = clamped(agent[field]);
    if (value === null) continue;
    fixed = { ...(fixed ?? agent), [field]: value };
    clampedFields.push(`${field} of ${agent.id}`);
  }
  return fixed ?? agent;
}

function eventInRange(event: BackendEvent, clampedFields: string[]): BackendEvent {
  switch (event.type) {
    case "snapshot": {
      const agents = event.snapshot.agents.map((agent) => agentInRange(agent, clampedFields));
      if (agents.every((agent, index) => agent === event.snapshot.agents[index])) return event;
      return { ...event, snapshot: { ...event.snapshot, agents } };
    }
    case "agent.created":
    case "agent.updated": {
      const agent = agentInRange(event.agent, clampedFields);
      return agent === event.agent ? event : { ...event, agent };
    }
    case "agent.cost": {
      let fixed: BackendEvent | null = null;
      for (const field of costFields) {
        const value = clamped(event[field]);
        if (value === null) continue;
        fixed = { ...(fixed ?? event), [field]: value };
        clampedFields.push(`${field} of ${event.agentId}`);
      }
      return fixed ?? event;
    }
    default:
      return event;
  }
}

/** The event with every agent total in range; a warning names each one that was not. */
export function withTotalsInRange(event: BackendEvent, from: string): BackendEvent {
  const clampedFields: string[] = [];
  const fixed = eventInRange(event, clampedFields);
  if (clampedFields.length > 0) {
    console.warn(`NIRAL: clamped totals out of range in ${from} (${clampedFields.join(", ")})`);
  }
  return fixed;
}
