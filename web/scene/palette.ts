import type { AgentState } from "../core/records";

/** The scene's named colours; the frame's canvas background uses `background` too. */
export const palette = {
  background: "#F4F1EA",
  wall: "#FBF8F1",
  wood: "#D9B98C",
  woodDark: "#B8956A",
  metal: "#5F5E5A",
  dark: "#2C2C2A",
  screenOff: "#3A3D44",
  screenOn: "#BFE3F2",
  plant: "#5FA36A",
  plantDark: "#3F7F4E",
  pot: "#C98A63",
  selection: "#EF9F27",
  warning: "#EF9F27",
  error: "#E24B4A",
  paused: "#888780",
} as const;

export type PaletteKey = keyof typeof palette;

/** Fixed sizes in scene units. */
export const sceneSizes = {
  plateWidth: 12,
  plateDepth: 8,
  storeyHeight: 3,
  slabThickness: 0.2,
  wallHeight: 2.2,
  wallThickness: 0.15,
  deskTopHeight: 0.75,
  deskWidth: 1.4,
  deskDepth: 0.7,
  seatHeight: 0.46,
} as const;

export interface PlanPoint {
  x: number;
  z: number;
}

/** Chair positions by desk index: 0 to 2 the back row, 3 to 5 the front row. */
export const deskSpots: readonly PlanPoint[] = [
  { x: -3.6, z: -2.4 },
  { x: -1.2, z: -2.4 },
  { x: 1.2, z: -2.4 },
  { x: -3.6, z: 0.6 },
  { x: -1.2, z: 0.6 },
  { x: 1.2, z: 0.6 },
];

export const coffeeTableSpot: PlanPoint = { x: 4.4, z: -2.6 };

export const plantSpots: readonly PlanPoint[] = [
  { x: -2.4, z: -3.45 },
  { x: -5.3, z: 3 },
];

/** States in which a desk's monitor is lit. */
export const monitorOnStates: ReadonlySet<AgentState> = new Set<AgentState>([
  "working",
  "thinking",
  "talking",
  "waiting-approval",
]);
