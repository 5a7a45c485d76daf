import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import type { Snapshot } from "../../web/core/events";
import { makeAgent, makeFloor } from "../../web/core/testFixtures";
import type { TestBackend } from "../backend/testBackend";
import { startPageBackend } from "./support/backend";
import { openPage, saveScreenshot } from "./support/browser";
import { figureCounts, type Rect } from "./support/images";

/** A building whose setup is not done yet: the store opens the setup wizard as it arrives. */
function firstStart(baseDir: string): Snapshot {
  return {
    floors: [
      makeFloor({ id: "f1", name: "Tienda online", level: 1 }),
      makeFloor({ id: "f2", name: "App móvil", level: 2, color: "#D85A30" }),
    ],
    agents: [
      makeAgent({ id: "a1", floorId: "f1", name: "Lucía", deskIndex: 0 }),
      makeAgent({ id: "a2", floorId: "f2", name: "Tomás", deskIndex: 2 }),
    ],
    messages: [],
    approvals: [],
    setup: { done: false, baseDir, ownerName: "", companyName: "" },
  };
}

let backend: TestBackend | undefined;
afterEach(async () => {
  await backend?.close();
  backend = undefined;
});

async function dialogStill(page: Page): Promise<void> {
  await page.$eval('[role="dialog"]', (dialog) => Promise.all(dialog.getAnimations().map((animation) => animation.finished)));
}

describe("the first-start setup wizard", () => {
  it("scrolls only up and down at the window's smallest size, whatever the home folder; the folder field spans its section", async () => {
    backend = await startPageBackend(firstStart("/home/ana.lopez.garcia/dev"));
    // The page's clock stands still: the view gets no frames, the form is all there is to lay out.
    const { page } = await openPage("/", { viewport: { width: 960, height: 640 }, fakeClock: true });
    await page.waitForSelector(".setup-wizard");
    await dialogStill(page);
    const found: string[] = [];
    for (const folder of ["/home/ana.lopez.garcia/dev", "/home/maria.jose.fernandez-villanueva.de.la.torre/proyectos-de-clientes"]) {
      await page.fill('input[aria-label="Carpeta base"]', folder);
      const layout = await page.evaluate(() => {
        const body = document.querySelector<HTMLElement>(".setup-wizard")!;
        const field = document.querySelector<HTMLElement>('input[aria-label="Carpeta base"]')!;
        const scan = [...body.querySelectorAll("button")].find((button) => button.textContent!.startsWith("Buscar proyectos en"))!;
        const box = (element: Element) => element.getBoundingClientRect();
        return {
          sideways: body.scrollWidth - body.clientWidth,
          pageSideways: document.documentElement.scrollWidth - innerWidth,
          field: Math.round(box(field).width),
          section: Math.round(box(field.parentElement!).width),
          scanOverRight: Math.round(box(scan).right - box(scan.parentElement!).right),
          scanText: scan.textContent,
        };
      });
      expect(layout.scanText).toBe(`Buscar proyectos en ${folder}`);
      if (layout.sideways > 0) found.push(`${folder}: the wizard scrolls ${layout.sideways} px sideways`);
      if (layout.pageSideways > 0) found.push(`${folder}: the page scrolls ${layout.pageSideways} px sideways`);
      if (layout.field !== layout.section) found.push(`${folder}: the folder field is ${layout.field} px wide in a section of ${layout.section} px`);
      if (layout.scanOverRight > 0) found.push(`${folder}: "Buscar proyectos en …" reaches ${layout.scanOverRight} px past its section`);
    }
    await page.$eval(".setup-wizard", (body) => body.scrollTo(0, body.scrollHeight));
    await saveScreenshot(page, "setup-wizard-960x640-long-folder");
    expect(found).toEqual([]);
  });

  it("stands over the building the backend sent, drawn once behind it", async () => {
    backend = await startPageBackend(firstStart("/home/ana/dev"));
    // The page draws its first frames before the backend answers, as on a real first start.
    backend.hold();
    const { page } = await openPage("/?fps", { viewport: { width: 1280, height: 800 }, fakeClock: true });
    const framesDrawn = () =>
      page.evaluate(() => (window as unknown as { __niralScene?: { gl: { info: { render: { frame: number } } } } }).__niralScene?.gl.info.render.frame ?? 0);
    // Less than the 1.5 s after which the page would give the backend up for the simulator.
    for (let waited = 0; waited < 1_200 && (await framesDrawn()) === 0; waited += 100) await page.clock.runFor(100);
    expect(await framesDrawn(), "frames drawn before the backend answered").toBeGreaterThan(0);

    backend.release();
    await page.waitForSelector(".setup-wizard");
    await dialogStill(page);
    await page.clock.runFor(200);
    const behind = await page.screenshot();
    await saveScreenshot(page, "setup-wizard-first-start");
    const leftOut: Rect[] = await page.evaluate(() =>
      [".top-bar", '[role="dialog"]', ".perf-box"].map((selector) => {
        const { x, y, width, height } = document.querySelector(selector)!.getBoundingClientRect();
        return { x: Math.floor(x) - 2, y: Math.floor(y) - 2, width: Math.ceil(width) + 4, height: Math.ceil(height) + 4 };
      }),
    );

    // The same building once the wizard is closed and the view has settled.
    await page.keyboard.press("Escape");
    await page.waitForSelector('[role="dialog"]', { state: "detached" });
    await page.clock.runFor(1_500);
    const open = await page.screenshot();

    const counts = await figureCounts(page, [behind, open], { groundAt: { x: 1270, y: 790 }, leftOut, tolerance: 40 });
    // Not a flat veil: the building stands out behind it…
    expect(counts.first / counts.compared).toBeGreaterThan(0.05);
    // …and it is the building that shows once the wizard is gone, framed alike.
    expect(counts.both / Math.max(counts.first, counts.second)).toBeGreaterThan(0.8);
  });
});
