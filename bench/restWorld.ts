// The world of the resting-building benchmark: four floors of two agents
// each, in the states that keep a figure moving on its own (typing, thinking,
// breathing in the chair, standing, asleep) and two idle agents who walk to
// the coffee table after 20 s, with the first-run setup done so that no
// dialog covers the building.
import type { Snapshot } from "../web/core/events";
import type { Accessory, AgentState, HeadShape } from "../web/core/records";
import { makeAgent, makeFloor } from "../web/core/testFixtures";

const floors = (
  [
    ["reposo-1", "Velkop", "#1D9E75"],
    ["reposo-2", "Lomar", "#7F77DD"],
    ["reposo-3", "Quesca", "#D85A30"],
    ["reposo-4", "Brisa", "#378ADD"],
  ] as const
).map(([id, name, color], index) =>
  makeFloor({ id, name, slug: name.toLowerCase(), color, rootPath: `/home/usuario/proyectos/${name.toLowerCase()}`, level: index + 1 }),
);

type Row = [name: string, role: string, state: AgentState, bodyColor: string, headShape: HeadShape, accessory: Accessory];
const rows: Row[] = [
  ["Ana", "manager", "working", "#2F4B7C", "round", "glasses"],
  ["Beto", "developer", "idle", "#3A3A3A", "box", "headphones"],
  ["Cata", "designer", "thinking", "#D85A30", "tall", "beanie"],
  ["Dani", "developer", "working", "#7F77DD", "box", "cap"],
  ["Sol", "support", "waiting-approval", "#3E8E9E", "round", "headphones"],
  ["Lu", "content", "idle", "#E0A23B", "tall", "glasses"],
  ["Mar", "content", "paused", "#C2456B", "round", "beanie"],
  ["Teo", "manager", "working", "#2C2C2A", "tall", "none"],
];
const skinTones = ["#E8B98F", "#B07A52", "#F1CBA5", "#8D5A3B"];

const agents = rows.map(([name, role, state, bodyColor, headShape, accessory], index) =>
  makeAgent({
    id: `reposo-agente-${index + 1}`,
    floorId: floors[Math.floor(index / 2)].id,
    name,
    role,
    look: { bodyColor, headShape, skinTone: skinTones[index % skinTones.length], accessory, accent: "#EF9F27" },
    state,
    deskIndex: index % 2 === 0 ? 1 : 4,
  }),
);

export const restingWorld: Snapshot = {
  floors,
  agents,
  messages: [],
  approvals: [],
  setup: { done: true, baseDir: "/home/usuario/proyectos", ownerName: "Usuario", companyName: "Velkop" },
};
