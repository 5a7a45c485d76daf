import type { Page } from "playwright-core";

// Helpers that read the 3D view through the debugging handle of the switch
// `fps` (window.__niralScene). Pages under test must be opened with `fps`.

/** Waits until the scene holds an object of that name. */
export async function waitForNode(page: Page, name: string): Promise<void> {
  await page.waitForFunction(
    (wanted) => {
      const view = (window as unknown as { __niralScene?: { scene: { getObjectByName(n: string): unknown } } }).__niralScene;
      return Boolean(view?.scene.getObjectByName(wanted));
    },
    name,
    { timeout: 60_000 },
  );
}

/** Resolves after the page has drawn `count` more animation frames (real clock only). */
export async function frames(page: Page, count = 3): Promise<void> {
  await page.evaluate(
    (n) =>
      new Promise<void>((resolve) => {
        let left = n;
        const tick = () => (--left <= 0 ? resolve() : requestAnimationFrame(tick));
        requestAnimationFrame(tick);
      }),
    count,
  );
}

/** GPU resources the renderer holds. */
export async function gpuMemory(page: Page): Promise<{ geometries: number; textures: number; programs: number }> {
  return page.evaluate(() => {
    const { gl } = (window as unknown as { __niralScene: { gl: { info: { memory: { geometries: number; textures: number }; programs: unknown[] | null } } } }).__niralScene;
    return { geometries: gl.info.memory.geometries, textures: gl.info.memory.textures, programs: gl.info.programs?.length ?? 0 };
  });
}

type SceneNode = {
  name: string;
  visible: boolean;
  parent: SceneNode | null;
  position: { x: number; y: number; z: number; clone(): { x: number; y: number; z: number; project(c: unknown): { x: number; y: number } } };
  userData: Record<string, unknown>;
  getWorldPosition<T>(target: T): T;
  getObjectByName(name: string): SceneNode | undefined;
};

/** Where a point given in a scene object's own space appears in the page, in CSS pixels. */
export async function screenPoint(page: Page, name: string, local: { x?: number; y?: number; z?: number } = {}): Promise<{ x: number; y: number }> {
  return page.evaluate(
    ({ name, local }) => {
      const { scene, camera, gl } = (window as unknown as { __niralScene: { scene: SceneNode; camera: unknown; gl: { domElement: HTMLCanvasElement } } }).__niralScene;
      const node = scene.getObjectByName(name);
      if (!node) throw new Error(`no ${name} in the scene`);
      const point = node.position.clone() as unknown as { set(x: number, y: number, z: number): unknown; project(c: unknown): { x: number; y: number } };
      point.set(local.x ?? 0, local.y ?? 0, local.z ?? 0);
      (node as unknown as { localToWorld(v: unknown): unknown }).localToWorld(point);
      const projected = point.project(camera);
      const rect = gl.domElement.getBoundingClientRect();
      return { x: rect.left + ((projected.x + 1) / 2) * rect.width, y: rect.top + ((1 - projected.y) / 2) * rect.height };
    },
    { name, local },
  );
}

/** An agent figure's walking state, read from its scene node. */
export async function actorState(page: Page, agentId: string): Promise<{ x: number; z: number; heading: number; pose: string; mode: string; storey: string | null }> {
  return page.evaluate((id) => {
    const { scene } = (window as unknown as { __niralScene: { scene: SceneNode } }).__niralScene;
    const node = scene.getObjectByName(`agent:${id}`);
    if (!node) throw new Error(`no agent ${id} in the scene`);
    const motion = node.userData.motion as { x: number; z: number; heading: number; pose(): string; mode: "moving" | { kind: string } };
    let storey: SceneNode | null = node.parent;
    while (storey && !storey.name.startsWith("floor:")) storey = storey.parent;
    return {
      x: motion.x,
      z: motion.z,
      heading: motion.heading,
      pose: motion.pose(),
      mode: motion.mode === "moving" ? "moving" : motion.mode.kind,
      storey: storey ? storey.name.slice(6) : null,
    };
  }, agentId);
}

/** Runs the page's fake clock for `ms` in steps, reading a sample after each step. */
export async function sampleWhileRunning<T>(page: Page, ms: number, stepMs: number, read: () => Promise<T>): Promise<T[]> {
  const samples: T[] = [];
  for (let elapsed = 0; elapsed < ms; elapsed += stepMs) {
    await page.clock.runFor(stepMs);
    samples.push(await read());
  }
  return samples;
}

/**
 * With the fake clock: asks for frames and runs it until the renderer has
 * drawn `count` more (the first ones wait for the canvas to be measured). A
 * view drawn on demand needs the asking when a test changed the scene by hand.
 */
export async function runFrames(page: Page, count = 2): Promise<void> {
  type View = { gl: { info: { render: { frame: number } } }; invalidate(): void };
  const drawn = () => page.evaluate(() => (window as unknown as { __niralScene?: View }).__niralScene?.gl.info.render.frame ?? 0);
  const target = (await drawn()) + count;
  for (let i = 0; i < 200 && (await drawn()) < target; i++) {
    await page.evaluate(() => (window as unknown as { __niralScene?: View }).__niralScene?.invalidate());
    await page.clock.runFor(50);
  }
  if ((await drawn()) < target) throw new Error("the 3D view drew no frames");
}
