import { useEffect, useMemo } from "react";
import { avatarMaterial, type SceneMaterial } from "../materials";

/**
 * The one material a figure owns. Its colours live in the figure's geometry,
 * one per part, so the material is white (ghost grey for a ghost) and is
 * made again only when the ghost flag changes; the old one is released, and
 * a storey can fade its figures through it. A ghost writes no depth: its
 * parts overlap within the one mesh, and each must show through the others
 * as it would as a half-transparent part of its own.
 */
export function useFigureMaterial(ghost: boolean): SceneMaterial {
  const material = useMemo(() => {
    const made = avatarMaterial("#FFFFFF", ghost);
    made.vertexColors = true;
    if (ghost) made.depthWrite = false;
    return made;
  }, [ghost]);
  useEffect(() => () => material.dispose(), [material]);
  return material;
}
