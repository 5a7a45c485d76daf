import { activeFloorsByLevel } from "../core/floors";
import type { Floor } from "../core/records";

/** Active floors from the top down, as the top bar lists them. */
export function floorsTopDown(floors: Readonly<Record<string, Floor>>): Floor[] {
  return activeFloorsByLevel(floors).reverse();
}

/** The floor the top bar works on: the selected one when active, else the highest active floor. */
export function shownFloor(floorsDown: readonly Floor[], selectedFloorId: string | null): Floor | undefined {
  return floorsDown.find((floor) => floor.id === selectedFloorId) ?? floorsDown[0];
}
