// The looks the agent editor offers, and the look a new agent starts with.

import type { Accessory, HeadShape, Look } from "../core/records";

export const bodyColors = ["#2F4B7C", "#4E7FC4", "#3E8E9E", "#5FA36A", "#7F77DD", "#C2456B", "#D85A30", "#E0A23B", "#2C2C2A"] as const;
export const skinTones = ["#F5DCC6", "#F1CBA5", "#E3B48F", "#C68B5E", "#8D5A3B"] as const;
export const accentColors = ["#EF9F27", "#1D9E75", "#7F77DD", "#E24B4A", "#3A6EA5", "#2C2C2A", "#FBF8F1"] as const;

export const headShapes: readonly { value: HeadShape; label: string }[] = [
  { value: "round", label: "Redonda" },
  { value: "box", label: "Cuadrada" },
  { value: "tall", label: "Alta" },
];

export const accessories: readonly { value: Accessory; label: string }[] = [
  { value: "none", label: "Ninguno" },
  { value: "cap", label: "Gorra" },
  { value: "glasses", label: "Gafas" },
  { value: "headphones", label: "Audífonos" },
  { value: "beanie", label: "Gorro" },
];

const at = <T>(list: readonly T[], index: number): T => list[((index % list.length) + list.length) % list.length];

/** The look of the n-th agent, so agents made one after another differ. */
export function defaultLook(n: number): Look {
  return {
    bodyColor: at(bodyColors, n),
    headShape: at(headShapes, n).value,
    skinTone: at(skinTones, 2 * n),
    accessory: at(accessories, 3 * n + 1).value,
    accent: at(accentColors, 5 * n),
  };
}

/** The element a uniform random number in [0, 1) falls on. */
export function pickAt<T>(list: readonly T[], r: number): T {
  return at(list, Math.floor(r * list.length));
}

export function randomLook(random: () => number = Math.random): Look {
  return {
    bodyColor: pickAt(bodyColors, random()),
    headShape: pickAt(headShapes, random()).value,
    skinTone: pickAt(skinTones, random()),
    accessory: pickAt(accessories, random()).value,
    accent: pickAt(accentColors, random()),
  };
}
