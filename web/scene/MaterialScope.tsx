import { createContext, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { materialKey, sceneMaterial, type MaterialExtras, type SceneMaterial } from "./materials";

interface Entry {
  material: SceneMaterial;
  users: number;
}

/**
 * The materials of one storey (or another self-contained piece of scene),
 * shared by its meshes of the same colour and settings. Storeys never share
 * materials with each other, because fading a storey changes its materials.
 * A material is released when its last user goes.
 */
export class MaterialPool {
  private readonly entries = new Map<string, Entry>();

  get(color: string, extras: MaterialExtras): SceneMaterial {
    const key = materialKey(color, extras);
    let entry = this.entries.get(key);
    if (!entry) {
      entry = { material: sceneMaterial(color, extras), users: 0 };
      this.entries.set(key, entry);
    }
    return entry.material;
  }

  /**
   * Counts a user of a material handed out by `get`. When the material's
   * last previous user let it go in the same commit, it comes back here
   * instead of being lost to the pool.
   */
  retain(color: string, extras: MaterialExtras, material: SceneMaterial): void {
    const key = materialKey(color, extras);
    const entry = this.entries.get(key);
    if (entry) entry.users += 1;
    else this.entries.set(key, { material, users: 1 });
  }

  release(color: string, extras: MaterialExtras): void {
    const key = materialKey(color, extras);
    const entry = this.entries.get(key);
    if (!entry) return;
    entry.users -= 1;
    if (entry.users <= 0) {
      entry.material.dispose();
      this.entries.delete(key);
    }
  }

  get size(): number {
    return this.entries.size;
  }

  dispose(): void {
    for (const entry of this.entries.values()) entry.material.dispose();
    this.entries.clear();
  }
}

const PoolContext = createContext<MaterialPool | null>(null);

/** Gives the meshes below it a pool of their own. */
export function MaterialScope({ children }: { children: ReactNode }) {
  const [pool] = useState(() => new MaterialPool());
  useEffect(() => () => pool.dispose(), [pool]);
  return <PoolContext.Provider value={pool}>{children}</PoolContext.Provider>;
}

/** `sceneMaterial` of the colour and settings, from the nearest `MaterialScope`. */
export function useSceneMaterial(color: string, extras: MaterialExtras = {}): SceneMaterial {
  const pool = useContext(PoolContext);
  if (!pool) throw new Error("useSceneMaterial needs a MaterialScope above it");
  const key = materialKey(color, extras);
  // The key stands for the colour and settings, so the memo follows it alone.
  const material = useMemo(() => pool.get(color, extras), [pool, key]);
  useEffect(() => {
    pool.retain(color, extras, material);
    return () => pool.release(color, extras);
  }, [pool, key, material]);
  return material;
}
