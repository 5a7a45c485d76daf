import { describe, expect, it } from "vitest";
import { Group, Mesh, MeshBasicMaterial, MeshStandardMaterial, BoxGeometry } from "three";
import { createDimMemory, dimFloor } from "./dimFloor";

function storey() {
  const group = new Group();
  const solid = new MeshStandardMaterial();
  const glass = new MeshStandardMaterial({ transparent: true, opacity: 0.7 });
  const sign = new MeshBasicMaterial({ transparent: true, depthWrite: false });
  const geometry = new BoxGeometry();
  const inner = new Group();
  inner.add(new Mesh(geometry, glass));
  group.add(new Mesh(geometry, solid), new Mesh(geometry, solid), new Mesh(geometry, sign), inner);
  return { group, solid, glass, sign };
}

describe("dimFloor", () => {
  it("starts at the first level it is given", () => {
    const { group, solid } = storey();
    const memory = createDimMemory();
    expect(dimFloor(group, 0.6, 0.016, memory)).toBe(0.6);
    expect(solid.opacity).toBeCloseTo(0.4, 10);
  });

  it("closes in at rate 8 per second and snaps once within 0.002", () => {
    const { group, solid } = storey();
    const memory = createDimMemory();
    dimFloor(group, 0, 0.016, memory);
    const first = dimFloor(group, 0.6, 0.05, memory);
    expect(first).toBeCloseTo(0.6 * 0.4, 10);
    expect(solid.opacity).toBeCloseTo(1 - first, 10);
    expect(solid.transparent).toBe(true);
    expect(solid.depthWrite).toBe(false);
    let level = first;
    let frames = 0;
    while (level !== 0.6 && frames < 1000) {
      level = dimFloor(group, 0.6, 0.016, memory);
      frames += 1;
    }
    expect(level).toBe(0.6);
    expect(frames).toBeLessThan(100);
  });

  it("gives every material its own opacity, transparency and depth writing back at 0", () => {
    const { group, solid, glass, sign } = storey();
    const memory = createDimMemory();
    dimFloor(group, 0, 0.016, memory);
    for (let i = 0; i < 100; i++) dimFloor(group, 0.6, 0.016, memory);
    expect(glass.opacity).toBeCloseTo(0.7 * 0.4, 10);
    for (let i = 0; i < 100; i++) dimFloor(group, 0, 0.016, memory);
    expect(solid).toMatchObject({ opacity: 1, transparent: false, depthWrite: true });
    expect(glass).toMatchObject({ opacity: 0.7, transparent: true, depthWrite: true });
    expect(sign).toMatchObject({ opacity: 1, transparent: true, depthWrite: false });
  });

  it("asks for a shader rebuild only when the transparency flag really changes", () => {
    const { group, solid, glass } = storey();
    const memory = createDimMemory();
    dimFloor(group, 0, 0.016, memory);
    const solidVersion = solid.version;
    const glassVersion = glass.version;
    for (let i = 0; i < 50; i++) dimFloor(group, 0.6, 0.016, memory);
    expect(solid.version).toBe(solidVersion + 1);
    expect(glass.version).toBe(glassVersion);
  });

  it("leaves a fully dimmed storey invisible", () => {
    const { group, solid, glass } = storey();
    dimFloor(group, 1, 0.016, createDimMemory());
    expect(solid.opacity).toBe(0);
    expect(glass.opacity).toBe(0);
  });
});
