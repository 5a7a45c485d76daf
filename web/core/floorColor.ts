import type { Floor } from "./records";

/** The floor colours both floor dialogs offer, in order; the first is the default. */
export const floorColors = ["#1D9E75", "#7F77DD", "#D85A30", "#EF9F27", "#378ADD", "#D4537E", "#3E8E9E", "#8C6A4F"] as const;

const rgbHex = /^#[0-9a-f]{6}$/i;

/** Whether a floor's colour is the #RRGGBB text every view can draw. */
export function isShowableColor(color: unknown): color is string {
  return typeof color === "string" && rgbHex.test(color);
}

/**
 * The colour a floor is drawn in: its own when it is #RRGGBB, else the
 * default colour. The record keeps what the backend sent, so the settings
 * dialog offers it as it is and saving other fields does not overwrite it.
 */
export function shownFloorColor(floor: Pick<Floor, "color">): string {
  return isShowableColor(floor.color) ? floor.color : floorColors[0];
}

/**
 * The floors of `after` that arrived with a colour that cannot be shown:
 * changed or new records whose colour is not #RRGGBB and differs from the
 * one held before, so each bad colour is reported once, not with every
 * snapshot or rename that repeats it.
 */
export function newlyUnshowableColors(
  before: Readonly<Record<string, Floor>>,
  after: Readonly<Record<string, Floor>>,
): Floor[] {
  const found: Floor[] = [];
  for (const floor of Object.values(after)) {
    if (isShowableColor(floor.color)) continue;
    const held = Object.hasOwn(before, floor.id) ? before[floor.id] : undefined;
    if (held === floor || held?.color === floor.color) continue;
    found.push(floor);
  }
  return found;
}
