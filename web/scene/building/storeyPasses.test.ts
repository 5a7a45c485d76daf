import { Group, Object3D, PerspectiveCamera, Scene } from "three";
import { describe, expect, it } from "vitest";
import { renderStoreyByStorey, storeyMark, type PassRenderer } from "./storeyPasses";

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
