// Frame rate of the busiest building the page is tuned for: 6 floors of 6
// agents (the simulator's test world, `/?sim&perf&fps`) in headless Chromium
// with its software GPU. Prints frames per second, draw calls and triangles
// from the frame-rate box in the cut view and in the floor view, and the
// React commits per second while the simulated agents work. Asserts nothing.
//
// Run after `npx vite build`: npx tsx bench/scene-fps.ts
// When the page does not show the building yet, the same building is loaded
// into the scene harness of the browser tests and kept busy with events.
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import type { Page } from "playwright-core";
import { launchChromium } from "../tests/e2e/support/browser";
import { buildHarness } from "../tests/e2e/support/harnessBuild";
import { distDir } from "../tests/e2e/support/paths";
import { screenPoint } from "../tests/e2e/support/scene";
import { serveDirectory } from "../tests/e2e/support/staticServer";

const viewport = { width: 1440, height: 900 };
const warmUpMs = 6_000;
const measureMs = 12_000;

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

interface Reading {
  fps: number[];
  draws: number[];
  triangles: number[];
}

async function readPerfBox(page: Page, ms: number): Promise<Reading> {
  const reading: Reading = { fps: [], draws: [], triangles: [] };
  let last = "";
  const end = Date.now() + ms;
  while (Date.now() < end) {
    await page.waitForTimeout(500);
    const text = (await page.textContent(".perf-box")) ?? "";
    if (!text || text === last) continue;
    last = text;
    const match = /(\d+) fps · (\d+) dibujos · (\d+)k triángulos/.exec(text);
    if (!match) continue;
    reading.fps.push(Number(match[1]));
    reading.draws.push(Number(match[2]));
    reading.triangles.push(Number(match[3]));
  }
  return reading;
}

const mean = (values: number[]) => (values.length ? values.reduce((a, b) => a + b, 0) / values.length : NaN);

function report(label: string, reading: Reading): void {
  console.log(
    `${label.padEnd(12)} ${mean(reading.fps).toFixed(1).padStart(5)} fps (min ${Math.min(...reading.fps)}, max ${Math.max(...reading.fps)})` +
      ` · ${Math.round(mean(reading.draws))} draw calls · ${Math.round(mean(reading.triangles))}k triangles · ${reading.fps.length} readings`,
  );
}

async function commits(page: Page): Promise<Record<string, number>> {
  return page.evaluate(() => ({ ...(window as unknown as { __commits: Record<string, number> }).__commits }));
}

function commitRates(before: Record<string, number>, after: Record<string, number>, seconds: number): string {
  const names = new Set([...Object.keys(before), ...Object.keys(after)]);
  let total = 0;
  const parts = [...names].map((name) => {
    const count = (after[name] ?? 0) - (before[name] ?? 0);
    total += count;
    return `${name} ${(count / seconds).toFixed(1)}`;
  });
  return `${(total / seconds).toFixed(1)} React commits/s (${parts.join(", ")})`;
}

/** Keeps the harness building busy the way the simulator does: states, tool uses and chat lines every few hundred milliseconds. */
const busyDriver = `
  (() => {
    const states = ["working", "thinking", "talking", "idle", "working", "waiting-approval"];
    const tools = ["read", "write", "bash", "web", "done"];
    let n = 0;
    setInterval(() => {
      const floor = 1 + (n % 6), desk = Math.floor(n / 6) % 6, agentId = "perf-" + floor + "-" + desk;
      const ts = new Date().toISOString();
      const kind = n % 3;
      if (kind === 0) window.harness.apply({ type: "agent.state", ts, agentId, state: states[n % states.length] });
      else if (kind === 1) window.harness.apply({ type: "agent.tool", ts, agentId, tool: tools[n % tools.length], summary: "x" });
      else window.harness.apply({ type: "agent.message", ts, agentId, role: "agent", text: "Listo." });
      n += 7;
    }, 250);
  })();
`;

const lobbyShown = (page: Page) =>
  page.evaluate(() => (window as unknown as { __niralScene: { scene: { getObjectByName(n: string): { visible: boolean } | undefined } } }).__niralScene.scene.getObjectByName("lobby")?.visible ?? false);

/**
 * Double-clicks the open floor at the front of a middle storey, as a user
 * enters a floor. The spot holds no figure: a click on a figure would select
 * its agent and open the side panel instead.
 */
async function enterMiddleFloor(page: Page): Promise<boolean> {
  for (let attempt = 0; attempt < 3; attempt++) {
    const spot = await screenPoint(page, "floor:perf-3", { x: 3, z: 3 });
    await page.mouse.dblclick(spot.x, spot.y);
    await page.waitForTimeout(1_500);
    if (!(await lobbyShown(page))) return true;
  }
  return false;
}

async function main() {
  const { browser, userDataDir } = await launchChromium();
  const app = await serveDirectory(distDir);
  let harnessDir: string | null = null;
  let harness: Awaited<ReturnType<typeof serveDirectory>> | null = null;
  try {
    const context = await browser.newContext({ viewport, deviceScaleFactor: 1 });
    await context.addInitScript(commitCounter);
    let page = await context.newPage();
    await page.goto(`${app.url}/?sim&perf&fps`);
    let source = "the page (/?sim&perf&fps)";
    const shown = await page
      .waitForFunction(() => {
        const view = (window as unknown as { __niralScene?: { scene: { getObjectByName(n: string): unknown } } }).__niralScene;
        return Boolean(view?.scene.getObjectByName("floor:perf-6") && view.scene.getObjectByName("agent:perf-6-5"));
      }, undefined, { timeout: 20_000 })
      .then(() => true)
      .catch(() => false);
    if (!shown) {
      await page.close();
      harnessDir = mkdtempSync(path.join(os.tmpdir(), "niral-bench-"));
      await buildHarness(harnessDir);
      harness = await serveDirectory(harnessDir);
      page = await context.newPage();
      await page.goto(`${harness.url}/?stage=building&fps`);
      await page.waitForFunction(() => Boolean((window as unknown as { harness?: unknown }).harness));
      await page.evaluate(() => (window as unknown as { harness: { seed(kind: string): void } }).harness.seed("busy"));
      await page.evaluate(busyDriver);
      source = "the scene harness (the page shows no building yet), busy with 4 events/s";
    }
    console.log(`Building of 6 floors × 6 agents from ${source}, ${viewport.width}×${viewport.height}, SwiftShader`);
    await page.waitForTimeout(warmUpMs);

    const before = await commits(page);
    const started = Date.now();
    const cut = await readPerfBox(page, measureMs);
    const after = await commits(page);
    report("cut view", cut);
    console.log(`             ${commitRates(before, after, (Date.now() - started) / 1000)}`);

    if (!(await enterMiddleFloor(page))) console.log("             (the double click did not enter a floor: the floor view figures below are the cut view's)");
    await page.waitForTimeout(warmUpMs / 2);
    const floorBefore = await commits(page);
    const floorStarted = Date.now();
    const floor = await readPerfBox(page, measureMs);
    const floorAfter = await commits(page);
    report("floor view", floor);
    console.log(`             ${commitRates(floorBefore, floorAfter, (Date.now() - floorStarted) / 1000)}`);
  } finally {
    await browser.close();
    await app.close();
    await harness?.close();
    if (harnessDir) rmSync(harnessDir, { recursive: true, force: true });
    rmSync(userDataDir, { recursive: true, force: true });
  }
}

await main();
