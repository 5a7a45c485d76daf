import { DirectionalLight, type Camera, type LightShadow, type Object3D, type Scene, type WebGLRenderer, type RenderTarget } from "three";

/** Put in a storey group's `userData`: the shadows cast on it are its own. */
export const storeyMark: Readonly<{ storey: true }> = Object.freeze({ storey: true });

function isStorey(object: Object3D): boolean {
  return object.userData.storey === true;
}

export type PassRenderer = Pick<WebGLRenderer, "render" | "autoClear" | "autoClearColor" | "autoClearDepth" | "autoClearStencil" | "info" | "shadowMap">;

/** The light whose shadows the passes draw, found by this name. */
export const sunName = "sun";

/**
 * The sun's shadow map of every pass, kept from frame to frame (the
 * renderer's own updating of shadow maps is off while it is in use). A pass
 * draws its map afresh when something moved on its storey (or anywhere) since
 * the last frame; otherwise (only idle motion moved, see restingPace) it
 * draws with the map it had, which spares a depth pass of the whole storey.
 */
export class PassShadowMaps {
  private readonly maps = new Map<object, RenderTarget>();

  /** Before a pass: hands the sun its map, and has it drawn when the frame draws shadows or the pass has none yet. */
  begin(gl: PassRenderer, shadow: LightShadow, pass: object, redraw: boolean): void {
    const kept = this.maps.get(pass) ?? null;
    shadow.map = kept;
    gl.shadowMap.needsUpdate = redraw || kept === null;
  }

  /** After a pass: keeps the map it was drawn with. */
  end(shadow: LightShadow, pass: object): void {
    if (shadow.map) this.maps.set(pass, shadow.map);
  }

  /** After a frame: lets go of the maps of passes it did not draw; the sun holds none between frames. */
  finish(shadow: LightShadow, drawn: ReadonlySet<object>): void {
    shadow.map = null;
    for (const [pass, map] of this.maps) {
      if (drawn.has(pass)) continue;
      map.dispose();
      this.maps.delete(pass);
    }
  }

  dispose(): void {
    for (const map of this.maps.values()) map.dispose();
    this.maps.clear();
  }
}

/** The shadows of a frame: where each pass's map is kept, and where something moved that casts a changed shadow. */
export interface FrameShadows {
  maps: PassShadowMaps;
  /** The storeys where something moved, or anywhere (every map is drawn again). */
  movedIn: ReadonlySet<object> | "anywhere";
}

/** The storey an object stands on: its nearest ancestor drawn as a storey, or none. */
export function storeyOf(object: Object3D): Object3D | undefined {
  for (let node: Object3D | null = object; node; node = node.parent) if (isStorey(node)) return node;
  return undefined;
}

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
 * returns; the frame counter counts one frame. With `shadows`, each pass
 * draws with its own shadow map of the sun (see PassShadowMaps).
 */
export function renderStoreyByStorey(gl: PassRenderer, scene: Scene, camera: Camera, building: Object3D | undefined, shadows?: FrameShadows): void {
  const light = shadows ? scene.getObjectByName(sunName) : undefined;
  const sun = light instanceof DirectionalLight ? light.shadow : undefined;
  const render = (pass: object) => {
    if (!shadows || !sun) {
      gl.render(scene, camera);
      return;
    }
    const { movedIn } = shadows;
    // The plain render of one storey draws it again for a motion anywhere; a storey's pass for a motion on it.
    const redraw = movedIn === "anywhere" || (pass === scene ? movedIn.size > 0 : movedIn.has(pass));
    shadows.maps.begin(gl, sun, pass, redraw);
    gl.render(scene, camera);
    shadows.maps.end(sun, pass);
  };
  const drawn = new Set<object>();
  try {
    drawPasses(gl, scene, building, (pass) => {
      drawn.add(pass);
      render(pass);
    });
  } finally {
    if (shadows && sun) shadows.maps.finish(sun, drawn);
  }
}

/** Calls `render` for every pass with the pass's storey, the building for the rest, or the scene for one plain render. */
function drawPasses(gl: PassRenderer, scene: Scene, building: Object3D | undefined, render: (pass: object) => void): void {
  const shown = building ? building.children.filter((child) => child.visible) : [];
  const storeys = shown.filter(isStorey).sort((a, b) => a.position.y - b.position.y);
  if (!building || storeys.length < 2) {
    render(scene);
    return;
  }
  const rest = shown.filter((child) => !isStorey(child));
  const passes: { key: object; shows: Object3D[] }[] = storeys.map((storey) => ({ key: storey, shows: [storey] }));
  if (rest.length > 0) passes.push({ key: building, shows: rest });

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
      for (const child of shown) child.visible = pass.shows.includes(child);
      if (index === 1) {
        // Only the first pass clears (a colour background clears on every render unless told not to) and updates the scene's matrices.
        gl.autoClear = gl.autoClearColor = gl.autoClearDepth = gl.autoClearStencil = false;
        scene.matrixWorldAutoUpdate = false;
      }
      render(pass.key);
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
