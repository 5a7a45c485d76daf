import type { Floor } from "../core/records";

/** The floor the top bar works on: the selected one when active, else the highest active floor. */
export function shownFloor(floorsDown: readonly Floor[], selectedFloorId: string | null): Floor | undefined {
  return floorsDown.find((floor) => floor.id === selectedFloorId) ?? floorsDown[0];
}
