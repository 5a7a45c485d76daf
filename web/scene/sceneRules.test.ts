import { describe, expect, it } from "vitest";
import { MeshStandardMaterial, MeshToonMaterial } from "three";
import { makeAgent } from "../core/testFixtures";
import { litMonitors, workstationCount } from "./floorPlan";
import { floorTint, mixLinear } from "./floorTint";
import { hashToUnit } from "./hashToUnit";
import { logoSize } from "./LogoPlane";
import { avatarMaterial, sceneMaterial } from "./materials";
import { MaterialPool } from "./MaterialScope";

describe("hashToUnit", () => {
  it.each([
    ["", 2166136261],
    ["a", 3826002220],
    ["abc", 440920331],
    // One UTF-16 code unit, not the two bytes of its UTF-8 form.
    ["ñ", 1946908892],
    // A surrogate pair counts as its two code units.
    ["😀", 3409036472],
  ])("hashes %j over its UTF-16 code units", (text, hash) => {
    expect(hashToUnit(text)).toBe(hash / 4294967296);
  });

  it("stays within [0, 1)", () => {
    for (const text of ["figure-1", "figure-2", "x".repeat(500)]) {
      const value = hashToUnit(text);
      expect(value).toBeGreaterThanOrEqual(0);
      expect(value).toBeLessThan(1);
    }
  });
});

describe("floorTint", () => {
  it.each([
    ["#1D9E75", "#e4eadf"],
    ["#4A7FC1", "#e5e6e8"],
    ["#FBF8F1", "#fbf8f1"],
    ["#000000", "#e3e1da"],
  ])("mixes %s 80 %% towards the wall colour in linear light", (color, tint) => {
    expect(floorTint(color)).toBe(tint);
  });

  it("gives a pale surface for a colour that is not #RRGGBB instead of failing", () => {
    expect(mixLinear("rojo", "#FBF8F1", 0.8)).toBe("#fbf8f1");
  });
});

describe("workstations", () => {
  const at = (...desks: number[]) => desks.map((deskIndex, i) => makeAgent({ id: `a${i}`, floorId: "f", deskIndex }));

  it.each([
    [[], 3],
    [[0, 1], 3],
    [[4], 5],
    [[5, 0], 6],
    [[9], 6],
  ])("desks %j give %i workstations", (desks, count) => {
    expect(workstationCount(at(...desks))).toBe(count);
  });

  it("lights a monitor for working, thinking, talking and waiting agents only", () => {
    const states = ["working", "thinking", "talking", "waiting-approval", "idle", "paused"] as const;
    const agents = states.map((state, deskIndex) => makeAgent({ id: state, floorId: "f", deskIndex, state }));
    expect(litMonitors(agents, 6)).toEqual([true, true, true, true, false, false]);
  });

  it("lets the later of two agents at one desk decide, and ignores desks beyond the count", () => {
    const agents = [
      makeAgent({ id: "a", floorId: "f", deskIndex: 1, state: "working" }),
      makeAgent({ id: "b", floorId: "f", deskIndex: 1, state: "idle" }),
      makeAgent({ id: "c", floorId: "f", deskIndex: 7, state: "working" }),
    ];
    expect(litMonitors(agents, 3)).toEqual([false, false, false]);
  });
});

describe("logoSize", () => {
  it.each([
    [200, 100, { width: 1.1, height: 0.55 }],
    [100, 200, { width: 0.55, height: 1.1 }],
    [0, 0, { width: 1.1, height: 1.1 }],
    [50, 0, { width: 1.1, height: 1.1 }],
  ])("fits a %i × %i image with its long side 1.1", (w, h, size) => {
    const got = logoSize(w, h, 1.1);
    expect(got.width).toBeCloseTo(size.width, 10);
    expect(got.height).toBeCloseTo(size.height, 10);
  });
});

describe("materials", () => {
  it("are flat-shaded PBR with roughness 0.85, or toon with the switch", () => {
    const pbr = sceneMaterial("#D9B98C");
    expect(pbr).toBeInstanceOf(MeshStandardMaterial);
    expect(pbr).toMatchObject({ roughness: 0.85, metalness: 0, flatShading: true });
    expect(sceneMaterial("#D9B98C", {}, true)).toBeInstanceOf(MeshToonMaterial);
  });

  it("take extra settings on top", () => {
    const glass = sceneMaterial("#9FC4D8", { transparent: true, opacity: 0.7, emissive: "#ff0000", emissiveIntensity: 0.8 });
    expect(glass).toMatchObject({ transparent: true, opacity: 0.7, emissiveIntensity: 0.8 });
    expect(glass.emissive.getHexString()).toBe("ff0000");
  });

  it("make a ghost grey and half transparent whatever its colour", () => {
    const ghost = avatarMaterial("#FF0000", true);
    expect(ghost.color.getHexString()).toBe(avatarMaterial("#9A9A96", false).color.getHexString());
    expect(ghost).toMatchObject({ transparent: true, opacity: 0.45 });
  });
});

describe("MaterialPool", () => {
  it("shares one material per colour and settings and releases it with its last user", () => {
    const pool = new MaterialPool();
    const a = pool.get("#ffffff", {});
    expect(pool.get("#FFFFFF", {})).toBe(a);
    expect(pool.get("#ffffff", { opacity: 0.5, transparent: true })).not.toBe(a);
    pool.retain("#ffffff", {}, a);
    pool.retain("#ffffff", {}, a);
    let disposed = 0;
    a.addEventListener("dispose", () => (disposed += 1));
    pool.release("#ffffff", {});
    expect(disposed).toBe(0);
    pool.release("#ffffff", {});
    expect(disposed).toBe(1);
    expect(pool.get("#ffffff", {})).not.toBe(a);
  });

  it("takes back a material whose previous users let it go in the same commit", () => {
    const pool = new MaterialPool();
    const shared = pool.get("#123456", {});
    pool.retain("#123456", {}, shared);
    // The old user goes before the new user's effect runs.
    pool.release("#123456", {});
    pool.retain("#123456", {}, shared);
    expect(pool.get("#123456", {})).toBe(shared);
  });
});
