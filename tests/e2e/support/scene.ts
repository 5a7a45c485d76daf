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
