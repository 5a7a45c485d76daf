import type { Accessory, HeadShape, Look } from "../core/records";

export const galleryBodyColors = ["#4E7FC4", "#E07A5F", "#5FA36A", "#8B6BC2", "#E0B84E", "#3FA7A3", "#C9566E"] as const;
export const gallerySkinTones = ["#F2D2B6", "#E3B48F", "#C68E65", "#8D5A3B", "#F5DCC6"] as const;
export const galleryAccents = ["#2C2C2A", "#EF9F27", "#E24B4A", "#3A6EA5", "#F4F1EA", "#6B4E9B"] as const;

export const galleryHeadShapes: readonly HeadShape[] = ["round", "box", "tall"];
export const galleryAccessories: readonly Accessory[] = ["none", "cap", "glasses", "headphones", "beanie"];

/** The n-th look of the gallery, with the given head shape and accessory. */
export function galleryLook(n: number, headShape: HeadShape, accessory: Accessory): Look {
  return {
    headShape,
    accessory,
    bodyColor: galleryBodyColors[n % 7],
    skinTone: gallerySkinTones[(3 * n) % 5],
    accent: galleryAccents[(5 * n + 1) % 6],
  };
}
