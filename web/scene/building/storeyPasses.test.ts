import { DirectionalLight, Group, Object3D, PerspectiveCamera, Scene, type RenderTarget } from "three";
import { describe, expect, it } from "vitest";
import { PassShadowMaps, renderStoreyByStorey, storeyMark, sunName, type PassRenderer } from "./storeyPasses";

function building(layout: { name: string; y: number; storey?: boolean; visible?: boolean }[]) {
  const scene = new Scene();
  const root = new Group();
  root.name = "building";
  scene.add(root);
  for (const { name, y, storey = true, visible = true } of layout) {
    const child = new Object3D();
    child.name = name;
    child.position.y = y;
    child.visible = visible;
    if (storey) child.userData = { ...storeyMark };
    root.add(child);
  }
  return { scene, root };
}

/** Records what each render call would draw and how it would clear. */
function recordingRenderer(root: Group) {
  const passes: { shown: string[]; clears: boolean; matrices: boolean }[] = [];
  const gl = {
    autoClear: true,
    autoClearColor: true,
    autoClearDepth: true,
    autoClearStencil: true,
    info: { autoReset: true, render: { frame: 7, calls: 0 }, reset() { this.render.calls = 0; } },
    render(scene: Scene) {
      passes.push({
        shown: root.children.filter((child) => child.visible).map((child) => child.name),
        clears: gl.autoClear || gl.autoClearColor || gl.autoClearDepth,
        matrices: scene.matrixWorldAutoUpdate,
      });
      if (gl.info.autoReset) gl.info.reset();
      gl.info.render.calls += 10;
      gl.info.render.frame += 1;
    },
  };
  return { gl, passes };
}

const camera = new PerspectiveCamera();

describe("drawing the building storey by storey", () => {
  it("draws each shown storey alone from the lowest up, then the rest together; only the first pass clears", () => {
    // Children in any order: a storey added later may sit lower.
    const { scene, root } = building([
      { name: "roof", y: 12, storey: false },
      { name: "floor:b", y: 6 },
      { name: "lobby", y: 0 },
      { name: "floor:gone", y: 9, visible: false },
      { name: "floor:a", y: 3 },
      { name: "shaft", y: 0, storey: false },
    ]);
    const { gl, passes } = recordingRenderer(root);
    renderStoreyByStorey(gl as unknown as PassRenderer, scene, camera, root);

    expect(passes.map((pass) => pass.shown)).toEqual([["lobby"], ["floor:a"], ["floor:b"], ["roof", "shaft"]]);
    expect(passes.map((pass) => pass.clears)).toEqual([true, false, false, false]);
    expect(passes.map((pass) => pass.matrices)).toEqual([true, false, false, false]);
    // Everything as it was, and the counters speak of one frame with every pass's draw calls.
    expect(root.children.map((child) => [child.name, child.visible])).toEqual([
      ["roof", true],
      ["floor:b", true],
      ["lobby", true],
      ["floor:gone", false],
      ["floor:a", true],
      ["shaft", true],
    ]);
    expect(gl).toMatchObject({ autoClear: true, autoClearColor: true, autoClearDepth: true, autoClearStencil: true });
    expect(gl.info.autoReset).toBe(true);
    expect(gl.info.render).toEqual({ frame: 8, calls: 40 });
    expect(scene.matrixWorldAutoUpdate).toBe(true);
  });

  it("draws once when at most one storey is shown (the floor view)", () => {
    const { scene, root } = building([
      { name: "lobby", y: 0, visible: false },
      { name: "floor:a", y: 3 },
      { name: "floor:b", y: 6, visible: false },
      { name: "shaft", y: 3, storey: false },
    ]);
    const { gl, passes } = recordingRenderer(root);
    renderStoreyByStorey(gl as unknown as PassRenderer, scene, camera, root);
    expect(passes).toEqual([{ shown: ["floor:a", "shaft"], clears: true, matrices: true }]);
  });

  it("puts everything back even when a pass fails", () => {
    const { scene, root } = building([
      { name: "lobby", y: 0 },
      { name: "floor:a", y: 3 },
    ]);
    const { gl } = recordingRenderer(root);
    let calls = 0;
    gl.render = () => {
      if (++calls === 2) throw new Error("context lost");
    };
    expect(() => renderStoreyByStorey(gl as unknown as PassRenderer, scene, camera, root)).toThrow("context lost");
    expect(root.children.every((child) => child.visible)).toBe(true);
    expect(gl).toMatchObject({ autoClear: true, autoClearColor: true, autoClearDepth: true });
    expect(scene.matrixWorldAutoUpdate).toBe(true);
  });
});

describe("the shadow maps of the passes", () => {
  /** A renderer that, like the real one, draws the sun's map only when asked to, making one when the sun has none. */
  function shadowRenderer(root: Group, sun: DirectionalLight) {
    const made: { id: number; disposed: boolean }[] = [];
    const passes: { shown: string[]; drewShadows: boolean; map: number }[] = [];
    const { gl } = recordingRenderer(root);
    const shadowMap = { autoUpdate: false, needsUpdate: false };
    const render = gl.render;
    Object.assign(gl, {
      shadowMap,
      render(scene: Scene) {
        const drewShadows = shadowMap.needsUpdate;
        if (drewShadows && sun.shadow.map === null) {
          const map = { id: made.length, disposed: false, dispose: () => (map.disposed = true) };
          made.push(map);
          sun.shadow.map = map as unknown as RenderTarget;
        }
        shadowMap.needsUpdate = false;
        const map = (sun.shadow.map as unknown as { id: number }).id;
        passes.push({ shown: root.children.filter((child) => child.visible).map((child) => child.name), drewShadows, map });
        render(scene);
      },
    });
    return { gl: gl as unknown as PassRenderer, passes, made };
  }

  it("draws a pass's map again when something moved on its storey or anywhere, keeps it otherwise, and lets go of a map whose pass is gone", () => {
    const { scene, root } = building([
      { name: "lobby", y: 0 },
      { name: "floor:a", y: 3 },
      { name: "roof", y: 6, storey: false },
    ]);
    const sun = new DirectionalLight();
    sun.name = sunName;
    scene.add(sun);
    const { gl, passes, made } = shadowRenderer(root, sun);
    const maps = new PassShadowMaps();
    const still = new Set<object>();
    const frame = (movedIn: ReadonlySet<object> | "anywhere") => {
      passes.length = 0;
      renderStoreyByStorey(gl, scene, camera, root, { maps, movedIn });
      return passes.map(({ drewShadows, map }) => [drewShadows, map]);
    };
    const storey = (name: string) => root.getObjectByName(name)!;

    // Every pass gets a map of its own, which it keeps.
    expect(frame("anywhere")).toEqual([
      [true, 0],
      [true, 1],
      [true, 2],
    ]);
    expect(frame(still)).toEqual([
      [false, 0],
      [false, 1],
      [false, 2],
    ]);
    // A figure walking on floor a: only its storey's shadows change.
    expect(frame(new Set([storey("floor:a")]))).toEqual([
      [false, 0],
      [true, 1],
      [false, 2],
    ]);
    // The sun holds no map between frames.
    expect(sun.shadow.map).toBeNull();

    // A storey added while resting has no map yet: it draws one, the others keep theirs.
    const added = new Object3D();
    added.name = "floor:b";
    added.position.y = 6;
    added.userData = { ...storeyMark };
    root.add(added);
    expect(frame(still)).toEqual([
      [false, 0],
      [false, 1],
      [true, 3],
      [false, 2],
    ]);

    // The floor view shows one storey: one plain render with a map of its own, drawn again for a motion on it; the passes' maps are let go.
    for (const child of root.children) child.visible = child.name === "floor:a";
    expect(frame(still)).toEqual([[true, 4]]);
    expect(frame(still)).toEqual([[false, 4]]);
    expect(frame(new Set([storey("floor:a")]))).toEqual([[true, 4]]);
    expect(made.map((map) => map.disposed)).toEqual([true, true, true, true, false]);
    maps.dispose();
    expect(made.every((map) => map.disposed)).toBe(true);
  });
});
