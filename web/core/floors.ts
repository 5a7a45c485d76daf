import type { AgentState, Floor } from "./records";

/** Active floors from the lowest up; floors of equal level keep their map order. */
export function activeFloorsByLevel(floors: Readonly<Record<string, Floor>>): Floor[] {
  return Object.values(floors)
    .filter((floor) => floor.status === "active")
    .sort((a, b) => a.level - b.level);
}

/** Active floors from the top down, as the top bar and the dialogs list them. */
export function floorsTopDown(floors: Readonly<Record<string, Floor>>): Floor[] {
  return activeFloorsByLevel(floors).reverse();
}

/** 1-based place of a floor among the active floors, or undefined. */
export function floorPosition(
  floors: Readonly<Record<string, Floor>>,
  floorId: string | null | undefined,
): number | undefined {
  if (!floorId) return undefined;
  const index = activeFloorsByLevel(floors).findIndex((floor) => floor.id === floorId);
  return index < 0 ? undefined : index + 1;
}

export type DisplayState = AgentState | "walking";

export interface StateStyle {
  label: string;
  color: string;
}

export const agentStateStyles: Readonly<Record<DisplayState, StateStyle>> = {
  idle: { label: "Libre", color: "#8A9A8E" },
  working: { label: "Trabajando", color: "#1D9E75" },
  thinking: { label: "Pensando", color: "#4A7FC1" },
  "waiting-approval": { label: "Esperando aprobación", color: "#EF9F27" },
  talking: { label: "Hablando", color: "#7F77DD" },
  walking: { label: "Caminando", color: "#8A9A8E" },
  paused: { label: "En pausa", color: "#888780" },
  error: { label: "Error", color: "#E24B4A" },
};
