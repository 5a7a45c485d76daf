import type { Material, Mesh, Object3D } from "three";

interface Remembered {
  opacity: number;
  transparent: boolean;
  depthWrite: boolean;
  level: number;
}

/** What one storey keeps for its fading: its current level and each material's own settings. */
export interface DimMemory {
  level: number | null;
  materials: WeakMap<Material, Remembered>;
}

export function createDimMemory(): DimMemory {
  return { level: null, materials: new WeakMap() };
}

function isMesh(object: Object3D): object is Mesh {
  return (object as Mesh).isMesh === true;
}

function fadeMaterial(material: Material, level: number, memory: DimMemory): void {
  let own = memory.materials.get(material);
  if (!own) {
    own = { opacity: material.opacity, transparent: material.transparent, depthWrite: material.depthWrite, level: 0 };
    memory.materials.set(material, own);
  }
  if (own.level === level) return;
  own.level = level;
  material.opacity = own.opacity * (1 - level);
  const transparent = own.transparent || level > 0.001;
  if (material.transparent !== transparent) {
    material.transparent = transparent;
    material.needsUpdate = true;
  }
  material.depthWrite = level > 0.001 ? false : own.depthWrite;
}

/**
 * Moves the storey's fade level towards `dim` at rate 8 per second and lays
 * it over every material below `group`: 1 is invisible, 0 gives each
 * material its own opacity, transparency and depth writing back. A material
 * is touched only when the level differs from the one it last got.
 */
export function dimFloor(group: Object3D, dim: number, frameStep: number, memory: DimMemory): number {
  let level = memory.level ?? dim;
  level += (dim - level) * Math.min(1, 8 * frameStep);
  if (Math.abs(dim - level) < 0.002) level = dim;
  memory.level = level;
  group.traverse((object) => {
    if (!isMesh(object)) return;
    const material = object.material;
    if (Array.isArray(material)) for (const one of material) fadeMaterial(one, level, memory);
    else fadeMaterial(material, level, memory);
  });
  return level;
}
