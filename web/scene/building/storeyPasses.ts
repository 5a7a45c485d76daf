import type { Camera, Object3D, Scene, WebGLRenderer } from "three";

/** Put in a storey group's `userData`: the shadows cast on it are its own. */
export const storeyMark: Readonly<{ storey: true }> = Object.freeze({ storey: true });

function isStorey(object: Object3D): boolean {
  return object.userData.storey === true;
}

export type PassRenderer = Pick<WebGLRenderer, "render" | "autoClear" | "autoClearColor" | "autoClearDepth" | "autoClearStencil" | "info">;

/**
 * Draws the scene with every storey lit on its own: a storey's furniture and
 * figures shade that storey and nothing below it, as if each were the top of
 * the building. One sun lights the whole stack, and a slab that cast shadows
 * would darken the whole storey under it, so instead each shown storey is
 * drawn in a pass of its own, shadow map included, with the other storeys
 * hidden; then what is not a storey (roof plate, elevator) in a last pass.
 *
 * Passes go from the lowest storey up. Everything of a storey lies above
 * everything of the storey under it, and from a camera that looks down a
 * higher point always lies nearer than a lower one seen at the same pixel,
 * so each pass is drawn over the earlier ones in the right order, faded
 * (see-through) storeys included.
 *
 * With fewer than two storeys shown (the floor view) it is one plain render.
 * Visibility, clearing and the renderer's counters are as before when it
 * returns; the frame counter counts one frame.
 */
export function renderStoreyByStorey(gl: PassRenderer, scene: Scene, camera: Camera, building: Object3D | undefined): void {
  const shown = building ? building.children.filter((child) => child.visible) : [];
  const storeys = shown.filter(isStorey).sort((a, b) => a.position.y - b.position.y);
  if (storeys.length < 2) {
    gl.render(scene, camera);
    return;
  }
  const rest = shown.filter((child) => !isStorey(child));
  const passes = rest.length > 0 ? [...storeys.map((storey) => [storey]), rest] : storeys.map((storey) => [storey]);

  const saved = {
    autoClear: gl.autoClear,
    color: gl.autoClearColor,
    depth: gl.autoClearDepth,
    stencil: gl.autoClearStencil,
    infoReset: gl.info.autoReset,
    matrices: scene.matrixWorldAutoUpdate,
  };
  const frame = gl.info.render.frame;
  if (saved.infoReset) gl.info.reset();
  gl.info.autoReset = false;
  try {
    passes.forEach((pass, index) => {
      for (const child of shown) child.visible = pass.includes(child);
      if (index === 1) {
        // Only the first pass clears (a colour background clears on every render unless told not to) and updates the scene's matrices.
        gl.autoClear = gl.autoClearColor = gl.autoClearDepth = gl.autoClearStencil = false;
        scene.matrixWorldAutoUpdate = false;
      }
      gl.render(scene, camera);
    });
  } finally {
    for (const child of shown) child.visible = true;
    gl.autoClear = saved.autoClear;
    gl.autoClearColor = saved.color;
    gl.autoClearDepth = saved.depth;
    gl.autoClearStencil = saved.stencil;
    gl.info.autoReset = saved.infoReset;
    scene.matrixWorldAutoUpdate = saved.matrices;
    gl.info.render.frame = frame + 1;
  }
}
