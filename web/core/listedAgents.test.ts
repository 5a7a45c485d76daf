import { describe, expect, it } from "vitest";
import { heldValue, mapOfEntries, sharedFrom, valuesOf, withEntry, withoutEntry, type KeyedMap } from "./keyedMap";
import { listedAgents } from "./listedAgents";
import type { Agent } from "./records";
import { makeAgent } from "./testFixtures";

type Change = (agents: KeyedMap<Agent>) => KeyedMap<Agent>;

const patch =
  (fields: Partial<Agent>): Change =>
  (agents) =>
    withEntry(agents, "a1", { ...heldValue(agents, "a1")!, ...fields });

const changes: [string, "same" | "new", Change][] = [
  ["a new state", "same", patch({ state: "working", stateDetail: "npm test" })],
  ["new costs", "same", patch({ costUsd: 2, tokensIn: 10, tokensOut: 20 })],
  ["a new prompt", "same", patch({ systemPrompt: "otro" })],
  ["a rename", "new", patch({ name: "Lucía Portada" })],
  ["another role", "new", patch({ role: "designer" })],
  ["a move", "new", patch({ floorId: "f2" })],
  ["a pause", "new", patch({ status: "paused" })],
  ["one more agent", "new", (agents) => withEntry(agents, "extra", makeAgent({ id: "extra", floorId: "f1" }))],
  ["one agent less", "new", (agents) => withoutEntry(agents, "a1")],
  [
    "one agent for another",
    "new",
    (agents) => withEntry(withoutEntry(agents, "a1"), "other", makeAgent({ id: "other", floorId: "f1" })),
  ],
];

describe.each([
  ["a few agents", 3],
  ["a building of agents, in a shared map", sharedFrom + 36],
])("the listed agents of %s", (_, count) => {
  const building = () =>
    mapOfEntries(Array.from({ length: count }, (_, i) => [`a${i}`, makeAgent({ id: `a${i}`, floorId: "f1", name: `Agente ${i}` })] as const));

  it.each(changes)("after %s: the %s listing", (_, expected, change) => {
    const before = building();
    const listed = listedAgents(before);
    // Changes of state in between are noted, and still tell a later change of what is listed.
    const busy = patch({ state: "thinking" })(before);
    expect(listedAgents(busy)).toBe(listed);
    const after = change(busy);
    const relisted = listedAgents(after);
    if (expected === "same") {
      expect(relisted).toBe(listed);
      return;
    }
    expect(relisted).not.toBe(listed);
    const shown = [...valuesOf(relisted)].map(({ id, name, role, floorId, status }) => ({ id, name, role, floorId, status }));
    expect(shown).toEqual([...valuesOf(after)].map(({ id, name, role, floorId, status }) => ({ id, name, role, floorId, status })));
  });
});
