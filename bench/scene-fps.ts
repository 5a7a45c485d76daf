// Frame rate of the busiest building the page is tuned for: 6 floors of 6
// agents (the simulator's test world, `/?sim&perf&fps`), measured in headless
// Chromium next to a baseline measured in the same run, in a second browser: a
// plain three.js page of the same size drawing 36 boxes that cast and receive shadows. The
// machines these run on are shared and noisy, so each view is measured in
// several rounds, interleaved with the baseline, and the figure that counts is
// the median page fps over the median baseline fps. Asserts nothing.
//
// Run after `npx vite build`: npm run bench:scene
// BENCH_ROUNDS (default 5) and BENCH_WINDOW_MS (default 4000) set the rounds
// and the length of one reading.
import { copyFileSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import type { BrowserContext, CDPSession, Page } from "playwright-core";
import { launchChromium } from "../tests/e2e/support/browser";
import { distDir, repoRoot } from "../tests/e2e/support/paths";
import { serveDirectory } from "../tests/e2e/support/staticServer";

const viewport = { width: 1440, height: 900 };
const rounds = Math.max(1, Number(process.env.BENCH_ROUNDS ?? 5));
const windowMs = Math.max(1000, Number(process.env.BENCH_WINDOW_MS ?? 4000));
const warmUpMs = 6_000;
const middleFloor = "perf-3";

// Counts React commits per renderer (the page's DOM, the 3D scene, overlays)
// through the hook React offers to developer tools.
const commitCounter = `
  window.__commits = {};
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    renderers: new Map(),
    inject(renderer) {
      const id = this.renderers.size + 1;
      this.renderers.set(id, renderer.rendererPackageName || "react");
      return id;
    },
    onCommitFiberRoot(id) {
      const name = this.renderers.get(id) || String(id);
      window.__commits[name] = (window.__commits[name] || 0) + 1;
    },
    onCommitFiberUnmount() {},
    onPostCommitFiberRoot() {},
    checkDCE() {},
  };
`;

/** The baseline: the three.js build the page uses, the renderer's defaults plus shadows, 36 turning boxes on a ground plate. */
const baselinePage = `<!doctype html>
<html><head><meta charset="utf-8"><style>html,body{margin:0;height:100%;overflow:hidden;background:#F4F1EA}</style></head>
<body><script type="module">
import * as THREE from "./three.module.js";
const renderer = new THREE.WebGLRenderer({ antialias: true });
renderer.setPixelRatio(window.devicePixelRatio);
renderer.setSize(innerWidth, innerHeight);
renderer.shadowMap.enabled = true;
renderer.shadowMap.type = THREE.PCFShadowMap;
document.body.appendChild(renderer.domElement);
const scene = new THREE.Scene();
scene.background = new THREE.Color("#F4F1EA");
const aspect = innerWidth / innerHeight;
const camera = new THREE.OrthographicCamera(-10 * aspect, 10 * aspect, 10, -10, 0.1, 300);
camera.position.set(28, 20, 28);
camera.lookAt(0, 0, 0);
scene.add(new THREE.AmbientLight(0xffffff, 1.1));
const sun = new THREE.DirectionalLight(0xffe6c4, 1.9);
sun.position.set(9, 26, 12);
sun.castShadow = true;
sun.shadow.mapSize.set(1024, 1024);
Object.assign(sun.shadow.camera, { left: -16, right: 16, top: 16, bottom: -16, near: 1, far: 80 });
scene.add(sun);
const ground = new THREE.Mesh(new THREE.BoxGeometry(24, 0.2, 24), new THREE.MeshStandardMaterial({ color: "#D8D1C2", roughness: 0.85 }));
ground.position.y = -0.1;
ground.receiveShadow = true;
scene.add(ground);
const boxes = [];
const geometry = new THREE.BoxGeometry(1.2, 1.2, 1.2);
for (let i = 0; i < 36; i++) {
  const material = new THREE.MeshStandardMaterial({ color: new THREE.Color().setHSL(i / 36, 0.5, 0.55), roughness: 0.85 });
  const box = new THREE.Mesh(geometry, material);
  box.position.set((i % 6) * 3 - 7.5, 1, Math.floor(i / 6) * 3 - 7.5);
  box.castShadow = box.receiveShadow = true;
  scene.add(box);
  boxes.push(box);
}
renderer.setAnimationLoop((t) => {
  for (const box of boxes) box.rotation.set(t / 1000, t / 1500, 0);
  renderer.render(scene, camera);
});
window.baselineReady = true;
</script></body></html>`;

/**
 * Frames per second drawn by the page over at least `ms` and 8 frames,
 * counted with the animation frames the page draws in. Sent as text: the bundler would name the inner
 * function with a helper the page does not have.
 */
function framesPerSecond(page: Page, ms: number): Promise<number> {
  return page.evaluate(`new Promise((resolve) => {
    let frames = 0;
    let first = -1;
    const tick = (now) => {
      if (first < 0) first = now;
      else frames += 1;
      if (now - first >= ${ms} && frames >= 8) resolve((frames * 1000) / (now - first));
      else requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  })`) as Promise<number>;
}

/** A frozen page runs no frames, timers or scripts, so it takes nothing from the page being measured. */
async function setFrozen(session: CDPSession, frozen: boolean): Promise<void> {
  await session.send("Page.setWebLifecycleState", { state: frozen ? "frozen" : "active" });
}

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

async function perfBox(page: Page): Promise<{ draws: number; triangles: number }> {
  const text = (await page.textContent(".perf-box")) ?? "";
  const match = /(\d+) dibujos · (\d+)k triángulos/.exec(text);
  return match ? { draws: Number(match[1]), triangles: Number(match[2]) } : { draws: NaN, triangles: NaN };
}

async function commits(page: Page): Promise<number> {
  return page.evaluate(() => Object.values((window as unknown as { __commits: Record<string, number> }).__commits).reduce((a, b) => a + b, 0));
}

async function rendererName(page: Page): Promise<string> {
  return page.evaluate(() => {
    const gl = document.createElement("canvas").getContext("webgl2");
    const info = gl?.getExtension("WEBGL_debug_renderer_info");
    return gl && info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "unknown";
  });
}

const lobbyShown = (page: Page) =>
  page.evaluate(
    () =>
      (window as unknown as { __niralScene: { scene: { getObjectByName(n: string): { visible: boolean } | undefined } } }).__niralScene.scene.getObjectByName("lobby")
        ?.visible ?? false,
  );

async function showView(page: Page, view: "cut" | "floor"): Promise<void> {
  if (view === "floor") await page.selectOption("select.floor-select", middleFloor);
  else await page.click(".camera-switch button:first-child");
  await page.waitForFunction((wanted) => {
    const scene = (window as unknown as { __niralScene: { scene: { getObjectByName(n: string): { visible: boolean } | undefined } } }).__niralScene.scene;
    return (scene.getObjectByName("lobby")?.visible ?? false) === (wanted === "cut");
  }, view);
  // The camera glides for 0.6 s; the frames of the glide are not what is measured.
  await page.waitForTimeout(1_200);
}

interface Samples {
  fps: number[];
  draws: number[];
  triangles: number[];
  commitsPerSecond: number[];
}

const emptySamples = (): Samples => ({ fps: [], draws: [], triangles: [], commitsPerSecond: [] });

async function measurePage(page: Page, samples: Samples): Promise<void> {
  const before = await commits(page);
  const started = Date.now();
  samples.fps.push(await framesPerSecond(page, windowMs));
  samples.commitsPerSecond.push(((await commits(page)) - before) / ((Date.now() - started) / 1000));
  const box = await perfBox(page);
  samples.draws.push(box.draws);
  samples.triangles.push(box.triangles);
}

async function openBaseline(context: BrowserContext, url: string): Promise<Page> {
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => (window as unknown as { baselineReady?: boolean }).baselineReady === true);
  return page;
}

async function main() {
  // The baseline runs in a browser of its own: a second page holding a WebGL
  // context in the same browser, even frozen, holds back the frames of the
  // page being measured (to a tenth and less with software GL).
  const appBrowser = await launchChromium();
  const baselineBrowser = await launchChromium();
  const app = await serveDirectory(distDir);
  const baselineDir = mkdtempSync(path.join(os.tmpdir(), "niral-baseline-"));
  for (const file of ["three.module.js", "three.core.js"]) copyFileSync(path.join(repoRoot, "node_modules/three/build", file), path.join(baselineDir, file));
  writeFileSync(path.join(baselineDir, "index.html"), baselinePage);
  const baselineServer = await serveDirectory(baselineDir);
  try {
    const context = await appBrowser.browser.newContext({ viewport, deviceScaleFactor: 1 });
    await context.addInitScript(commitCounter);
    const page = await context.newPage();
    await page.goto(`${app.url}/?sim&perf&fps`);
    await page.waitForFunction(
      () => {
        const view = (window as unknown as { __niralScene?: { scene: { getObjectByName(n: string): unknown } } }).__niralScene;
        return Boolean(view?.scene.getObjectByName("floor:perf-6") && view.scene.getObjectByName("agent:perf-6-5"));
      },
      undefined,
      { timeout: 30_000 },
    );
    const baselineContext = await baselineBrowser.browser.newContext({ viewport, deviceScaleFactor: 1 });
    const baseline = await openBaseline(baselineContext, baselineServer.url);
    const pageSession = await context.newCDPSession(page);
    const baselineSession = await baselineContext.newCDPSession(baseline);
    console.log(`Building of 6 floors × 6 agents (/?sim&perf&fps) at ${viewport.width}×${viewport.height} on ${await rendererName(page)}`);
    console.log(`Baseline: plain three.js, 36 boxes casting and receiving shadows, same size. ${rounds} rounds of ${windowMs / 1000} s readings.`);
    await setFrozen(baselineSession, true);
    await page.waitForTimeout(warmUpMs);

    const base = emptySamples();
    const views = { cut: emptySamples(), floor: emptySamples() };
    for (let round = 0; round < rounds; round++) {
      await setFrozen(pageSession, true);
      await setFrozen(baselineSession, false);
      base.fps.push(await framesPerSecond(baseline, windowMs));
      await setFrozen(baselineSession, true);
      await setFrozen(pageSession, false);
      for (const view of ["cut", "floor"] as const) {
        await showView(page, view);
        await measurePage(page, views[view]);
      }
      await showView(page, "cut");
      const last = (values: number[]) => values[values.length - 1].toFixed(1);
      console.log(`  round ${round + 1}: baseline ${last(base.fps)} fps, cut view ${last(views.cut.fps)} fps, floor view ${last(views.floor.fps)} fps`);
    }
    if (!(await lobbyShown(page))) console.log("  (the page did not return to the cut view)");

    const baseFps = median(base.fps);
    console.log(`baseline     ${baseFps.toFixed(1).padStart(5)} fps (median of ${base.fps.length})`);
    for (const [name, samples] of Object.entries(views)) {
      const fps = median(samples.fps);
      console.log(
        `${`${name} view`.padEnd(12)} ${fps.toFixed(1).padStart(5)} fps (median; min ${Math.min(...samples.fps).toFixed(1)}, max ${Math.max(...samples.fps).toFixed(1)})` +
          ` · ratio to baseline ${(fps / baseFps).toFixed(2)}` +
          ` · ${median(samples.draws)} draw calls · ${median(samples.triangles)}k triangles · ${median(samples.commitsPerSecond).toFixed(1)} React commits/s`,
      );
    }
  } finally {
    await appBrowser.browser.close();
    await baselineBrowser.browser.close();
    await app.close();
    await baselineServer.close();
    rmSync(baselineDir, { recursive: true, force: true });
    for (const { userDataDir } of [appBrowser, baselineBrowser]) rmSync(userDataDir, { recursive: true, force: true });
  }
}

await main();
