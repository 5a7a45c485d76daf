import { Color, MeshStandardMaterial, MeshToonMaterial, type Material } from "three";
import { toonShading } from "./sceneSwitches";

/** Settings laid over the base material: transparency, opacity, emission, roughness. */
export interface MaterialExtras {
  transparent?: boolean;
  opacity?: number;
  emissive?: string;
  emissiveIntensity?: number;
  roughness?: number;
}

export type SceneMaterial = MeshStandardMaterial | MeshToonMaterial;

/**
 * The one material rule of furniture, plates and walls: flat-shaded PBR with
 * roughness 0.85, or a toon material with the switch `toon`.
 */
export function sceneMaterial(color: string, extras: MaterialExtras = {}, toon = toonShading): SceneMaterial {
  const material: SceneMaterial = toon
    ? new MeshToonMaterial({ color })
    : new MeshStandardMaterial({ color, roughness: 0.85, metalness: 0, flatShading: true });
  if (extras.transparent !== undefined) material.transparent = extras.transparent;
  if (extras.opacity !== undefined) material.opacity = extras.opacity;
  if (extras.emissive !== undefined) material.emissive = new Color(extras.emissive);
  if (extras.emissiveIntensity !== undefined) material.emissiveIntensity = extras.emissiveIntensity;
  if (extras.roughness !== undefined && material instanceof MeshStandardMaterial) {
    material.roughness = extras.roughness;
  }
  return material;
}

export const ghostGrey = "#9A9A96";

/** A figure's material: its colour, or half-transparent grey for a ghost. */
export function avatarMaterial(color: string, ghost: boolean, toon = toonShading): SceneMaterial {
  return sceneMaterial(ghost ? ghostGrey : color, ghost ? { transparent: true, opacity: 0.45 } : {}, toon);
}

export function materialKey(color: string, extras: MaterialExtras): string {
  return [
    color.toLowerCase(),
    extras.transparent ?? "",
    extras.opacity ?? "",
    extras.emissive?.toLowerCase() ?? "",
    extras.emissiveIntensity ?? "",
    extras.roughness ?? "",
  ].join("|");
}

export function disposeMaterials(materials: Iterable<Material>): void {
  for (const material of materials) material.dispose();
}
