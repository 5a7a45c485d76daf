import type { Agent, Floor, Look, ModelChoice, Permissions } from "../records";
import { builtInRoleList, builtInRoles } from "../roles";
import { defaultBaseDir } from "../baseFolder";
import { joinFolder } from "../format";

/** The simulated building's floors and agents, the only part of it that is stored. */
export interface SimulatorWorld {
  floors: Floor[];
  agents: Agent[];
}

const seedCreatedAt = "2026-10-27T00:00:00.000Z";

const presets = {
  base: { readFiles: "auto", writeFiles: "auto", runCommands: "ask", network: "ask", outsideAllowedPaths: "deny" },
  noCode: { readFiles: "auto", writeFiles: "deny", runCommands: "deny", network: "ask", outsideAllowedPaths: "deny" },
  docs: { readFiles: "auto", writeFiles: "auto", runCommands: "deny", network: "ask", outsideAllowedPaths: "deny" },
  docsAsk: { readFiles: "auto", writeFiles: "ask", runCommands: "deny", network: "ask", outsideAllowedPaths: "deny" },
} as const satisfies Record<string, Permissions>;

type PresetName = keyof typeof presets;

const seedFloorRows = [
  { id: "floor-velkop", name: "Velkop", color: "#1D9E75", folder: "velkop", level: 1 },
  { id: "floor-lomar", name: "Lomar", color: "#7F77DD", folder: "lomar", level: 2 },
  { id: "floor-quesca", name: "Quesca", color: "#D85A30", folder: "quesca", level: 3 },
] as const;

interface SeedAgentRow {
  id: string;
  floorId: string;
  name: string;
  role: string;
  deskIndex: number;
  preset: PresetName;
  model: ModelChoice;
  look: Look;
}

const sonnet: ModelChoice = { provider: "anthropic", model: "sonnet" };
const haiku: ModelChoice = { provider: "anthropic", model: "haiku" };
const llama: ModelChoice = { provider: "ollama", model: "llama3.1:8b" };

const seedAgentRows: readonly SeedAgentRow[] = [
  { id: "agent-manager", floorId: "floor-velkop", name: "Ana", role: "manager", deskIndex: 0, preset: "noCode", model: sonnet,
    look: { bodyColor: "#2F4B7C", headShape: "round", skinTone: "#E8B98F", accessory: "glasses", accent: "#EF9F27" } },
  { id: "agent-developer", floorId: "floor-velkop", name: "Beto", role: "developer", deskIndex: 1, preset: "base", model: sonnet,
    look: { bodyColor: "#3A3A3A", headShape: "box", skinTone: "#B07A52", accessory: "headphones", accent: "#1D9E75" } },
  { id: "agent-designer", floorId: "floor-velkop", name: "Cata", role: "designer", deskIndex: 2, preset: "docs", model: sonnet,
    look: { bodyColor: "#D85A30", headShape: "tall", skinTone: "#F1CBA5", accessory: "beanie", accent: "#7F77DD" } },
  { id: "agent-finance", floorId: "floor-velkop", name: "Fede", role: "finance", deskIndex: 3, preset: "docsAsk", model: sonnet,
    look: { bodyColor: "#5B7F3A", headShape: "round", skinTone: "#8D5A3B", accessory: "none", accent: "#D9B98C" } },
  { id: "agent-lomar-dev", floorId: "floor-lomar", name: "Dani", role: "developer", deskIndex: 0, preset: "base", model: sonnet,
    look: { bodyColor: "#7F77DD", headShape: "box", skinTone: "#E8B98F", accessory: "cap", accent: "#2C2C2A" } },
  { id: "agent-lomar-support", floorId: "floor-lomar", name: "Sol", role: "support", deskIndex: 1, preset: "docs", model: llama,
    look: { bodyColor: "#3E8E9E", headShape: "round", skinTone: "#C68B5E", accessory: "headphones", accent: "#EF9F27" } },
  { id: "agent-lomar-content", floorId: "floor-lomar", name: "Lu", role: "content", deskIndex: 2, preset: "docs", model: haiku,
    look: { bodyColor: "#E0A23B", headShape: "tall", skinTone: "#F1CBA5", accessory: "glasses", accent: "#7F77DD" } },
  { id: "agent-quesca-content", floorId: "floor-quesca", name: "Mar", role: "content", deskIndex: 0, preset: "docs", model: haiku,
    look: { bodyColor: "#C2456B", headShape: "round", skinTone: "#B07A52", accessory: "beanie", accent: "#FBF8F1" } },
  { id: "agent-quesca-manager", floorId: "floor-quesca", name: "Teo", role: "manager", deskIndex: 1, preset: "noCode", model: sonnet,
    look: { bodyColor: "#2C2C2A", headShape: "tall", skinTone: "#E8B98F", accessory: "none", accent: "#D85A30" } },
  { id: "agent-quesca-finance", floorId: "floor-quesca", name: "Rita", role: "finance", deskIndex: 2, preset: "docsAsk", model: sonnet,
    look: { bodyColor: "#4A7FC1", headShape: "box", skinTone: "#8D5A3B", accessory: "glasses", accent: "#EF9F27" } },
];

const rolePrompt = (role: string) => builtInRoles[role]?.prompt ?? "";

function seedAgent(row: SeedAgentRow, rootPath: string): Agent {
  return {
    id: row.id,
    floorId: row.floorId,
    name: row.name,
    role: row.role,
    systemPrompt: rolePrompt(row.role),
    model: { ...row.model },
    allowedPaths: [rootPath],
    permissions: { ...presets[row.preset] },
    look: { ...row.look },
    state: "idle",
    deskIndex: row.deskIndex,
    costUsd: 0,
    tokensIn: 0,
    tokensOut: 0,
    status: "active",
    createdAt: seedCreatedAt,
  };
}

/** The building a first start shows: three floors with 4, 3 and 3 agents, their folders under the base folder. */
export function seedWorld(baseDir: string = defaultBaseDir()): SimulatorWorld {
  const floors: Floor[] = seedFloorRows.map(({ folder, ...row }) => ({
    ...row,
    rootPath: joinFolder(baseDir, folder),
    slug: row.name.toLowerCase(),
    status: "active",
    createdAt: seedCreatedAt,
  }));
  const rootOf = new Map(floors.map((floor) => [floor.id, floor.rootPath]));
  const agents = seedAgentRows.map((row) => seedAgent(row, rootOf.get(row.floorId) ?? ""));
  return { floors, agents };
}

const perfFloorColors = ["#1D9E75", "#7F77DD", "#D85A30", "#EF9F27", "#378ADD", "#D4537E"];
const perfBodyColors = ["#2F4B7C", "#4E7FC4", "#3E8E9E", "#5FA36A", "#7F77DD", "#C2456B", "#D85A30", "#E0A23B"];
const perfHeadShapes = ["round", "box", "tall"] as const;
const perfAccessories = ["none", "cap", "glasses", "headphones", "beanie"] as const;
const perfRoleKeys = builtInRoleList.map((role) => role.key);

/** A full building for load tests: 6 floors of 6 agents each. */
export function perfWorld(): SimulatorWorld {
  const template = seedAgent(seedAgentRows[0], "");
  const floors: Floor[] = [];
  const agents: Agent[] = [];
  for (let n = 1; n <= 6; n++) {
    const floor: Floor = {
      id: `perf-${n}`,
      name: `Prueba ${n}`,
      slug: `prueba-${n}`,
      color: perfFloorColors[n - 1],
      rootPath: `C:\\perf\\p${n}`,
      level: n,
      status: "active",
      createdAt: seedCreatedAt,
    };
    floors.push(floor);
    for (let d = 0; d < 6; d++) {
      const i = 6 * (n - 1) + d;
      const role = perfRoleKeys[i % 8];
      agents.push({
        ...template,
        model: { ...template.model },
        permissions: { ...template.permissions },
        id: `perf-${n}-${d}`,
        floorId: floor.id,
        name: `Agente ${i + 1}`,
        role,
        systemPrompt: rolePrompt(role),
        allowedPaths: [floor.rootPath],
        deskIndex: d,
        look: {
          bodyColor: perfBodyColors[i % 8],
          headShape: perfHeadShapes[i % 3],
          skinTone: seedAgentRows[i % 10].look.skinTone,
          accessory: perfAccessories[i % 5],
          accent: perfFloorColors[(i + 2) % 6],
        },
      });
    }
  }
  return { floors, agents };
}

/** The lowest desk of a floor that no agent still on it holds, or −1 when all are taken. */
export function firstFreeDesk(world: SimulatorWorld, floorId: string, desks: number): number {
  const taken = new Set(
    world.agents
      .filter((agent) => agent.floorId === floorId && agent.status !== "retired")
      .map((agent) => agent.deskIndex),
  );
  for (let desk = 0; desk < desks; desk++) if (!taken.has(desk)) return desk;
  return -1;
}

/** A floor name as a slug: lower case, no accents, hyphens between words; may be empty. */
export function floorSlug(name: string): string {
  return name
    .toLowerCase()
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-/, "")
    .replace(/-$/, "");
}
