// The simulator's seed building (three floors, ten agents), as events, so the
// scene can be checked against the world a user first sees.
import type { BackendEvent } from "../../../web/core/events";
import type { Accessory, Agent, Floor, HeadShape } from "../../../web/core/records";
import { rolePermissions } from "../../../web/core/roles";

const createdAt = "2026-10-27T00:00:00.000Z";

const floors: Floor[] = [
  ["floor-velkop", "Velkop", "#1D9E75", 1],
  ["floor-lomar", "Lomar", "#7F77DD", 2],
  ["floor-quesca", "Quesca", "#D85A30", 3],
].map(([id, name, color, level]) => ({
  id: id as string,
  name: name as string,
  slug: (name as string).toLowerCase(),
  color: color as string,
  rootPath: `C:\\dev\\${(name as string).toLowerCase()}`,
  level: level as number,
  status: "active",
  createdAt,
}));

type Row = [string, string, string, string, number, string, HeadShape, string, Accessory, string];
const rows: Row[] = [
  ["agent-manager", "floor-velkop", "Ana", "manager", 0, "#2F4B7C", "round", "#E8B98F", "glasses", "#EF9F27"],
  ["agent-developer", "floor-velkop", "Beto", "developer", 1, "#3A3A3A", "box", "#B07A52", "headphones", "#1D9E75"],
  ["agent-designer", "floor-velkop", "Cata", "designer", 2, "#D85A30", "tall", "#F1CBA5", "beanie", "#7F77DD"],
  ["agent-finance", "floor-velkop", "Fede", "finance", 3, "#5B7F3A", "round", "#8D5A3B", "none", "#D9B98C"],
  ["agent-lomar-dev", "floor-lomar", "Dani", "developer", 0, "#7F77DD", "box", "#E8B98F", "cap", "#2C2C2A"],
  ["agent-lomar-support", "floor-lomar", "Sol", "support", 1, "#3E8E9E", "round", "#C68B5E", "headphones", "#EF9F27"],
  ["agent-lomar-content", "floor-lomar", "Lu", "content", 2, "#E0A23B", "tall", "#F1CBA5", "glasses", "#7F77DD"],
  ["agent-quesca-content", "floor-quesca", "Mar", "content", 0, "#C2456B", "round", "#B07A52", "beanie", "#FBF8F1"],
  ["agent-quesca-manager", "floor-quesca", "Teo", "manager", 1, "#2C2C2A", "tall", "#E8B98F", "none", "#D85A30"],
  ["agent-quesca-finance", "floor-quesca", "Rita", "finance", 2, "#4A7FC1", "box", "#8D5A3B", "glasses", "#EF9F27"],
];

const agents: Agent[] = rows.map(([id, floorId, name, role, deskIndex, bodyColor, headShape, skinTone, accessory, accent]) => ({
  id,
  floorId,
  name,
  role,
  systemPrompt: "",
  model: { provider: "anthropic", model: "sonnet" },
  allowedPaths: [],
  permissions: rolePermissions("auto", "ask"),
  look: { bodyColor, headShape, skinTone, accessory, accent },
  state: "idle",
  deskIndex,
  costUsd: 0,
  tokensIn: 0,
  tokensOut: 0,
  status: "active",
  createdAt,
}));

export function seedEvents(ts: string): BackendEvent[] {
  return [
    ...floors.map((floor): BackendEvent => ({ type: "floor.created", ts, floor })),
    ...agents.map((agent): BackendEvent => ({ type: "agent.created", ts, agent })),
  ];
}

/** Six floors of six agents, the heaviest building the page is tuned for. */
export function busyEvents(ts: string): BackendEvent[] {
  const colors = ["#1D9E75", "#7F77DD", "#D85A30", "#EF9F27", "#378ADD", "#D4537E"];
  const events: BackendEvent[] = [];
  for (let n = 1; n <= 6; n++) {
    events.push({
      type: "floor.created",
      ts,
      floor: { id: `perf-${n}`, name: `Prueba ${n}`, slug: `prueba-${n}`, color: colors[n - 1], rootPath: `C:\\perf\\p${n}`, level: n, status: "active", createdAt },
    });
  }
  const heads: HeadShape[] = ["round", "box", "tall"];
  const accessories: Accessory[] = ["none", "cap", "glasses", "headphones", "beanie"];
  const bodies = ["#2F4B7C", "#4E7FC4", "#3E8E9E", "#5FA36A", "#7F77DD", "#C2456B", "#D85A30", "#E0A23B"];
  const roles = ["manager", "developer", "designer", "support", "content", "finance", "researcher", "qa"];
  for (let n = 1; n <= 6; n++) {
    for (let d = 0; d < 6; d++) {
      const i = 6 * (n - 1) + d;
      events.push({
        type: "agent.created",
        ts,
        agent: {
          ...agents[0],
          id: `perf-${n}-${d}`,
          floorId: `perf-${n}`,
          name: `Agente ${i + 1}`,
          role: roles[i % 8],
          deskIndex: d,
          look: { bodyColor: bodies[i % 8], headShape: heads[i % 3], skinTone: agents[i % 10].look.skinTone, accessory: accessories[i % 5], accent: colors[(i + 2) % 6] },
        },
      });
    }
  }
  return events;
}
