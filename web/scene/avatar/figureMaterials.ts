import { useEffect, useMemo } from "react";
import type { Look } from "../../core/records";
import { avatarMaterial, type SceneMaterial } from "../materials";
import { palette } from "../palette";

export interface FigureMaterials {
  skin: SceneMaterial;
  body: SceneMaterial;
  accent: SceneMaterial;
  pants: SceneMaterial;
  shoes: SceneMaterial;
  eyes: SceneMaterial;
}

/**
 * The six materials one figure owns. They are made again only when a colour
 * or the ghost flag changes, and the replaced ones are released, so editing a
 * look many times leaves nothing behind on the GPU.
 */
export function useFigureMaterials(look: Look, ghost: boolean): FigureMaterials {
  const { skinTone, bodyColor, accent } = look;
  const materials = useMemo<FigureMaterials>(
    () => ({
      skin: avatarMaterial(skinTone, ghost),
      body: avatarMaterial(bodyColor, ghost),
      accent: avatarMaterial(accent, ghost),
      pants: avatarMaterial(palette.metal, ghost),
      shoes: avatarMaterial(palette.dark, ghost),
      eyes: avatarMaterial(palette.dark, ghost),
    }),
    [skinTone, bodyColor, accent, ghost],
  );
  useEffect(
    () => () => {
      for (const material of Object.values(materials)) material.dispose();
    },
    [materials],
  );
  return materials;
}
