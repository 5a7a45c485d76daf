import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openPage, resizeViewport, saveScreenshot } from "./support/browser";

// Every WebGL context the page makes, so the test can see which one the preview got and whether it was let go.
// Math.random is seeded, so the looks 🎲 Aleatorio draws are the same on every run: a random pair of
// near-alike looks would otherwise change too few pixels now and then.
const trackContexts = `
  let seed = 0x2f6b1d3a;
  Math.random = () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  window.__contexts = [];
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
    const context = getContext.call(this, kind, ...rest);
    if (context && /webgl/.test(kind) && !window.__contexts.some((c) => c.context === context)) {
      window.__contexts.push({ canvas: this, context });
    }
    return context;
  };
`;

interface ContextReport {
  total: number;
  preview: number;
  previewLost: boolean[];
}

function contexts(page: Page): Promise<ContextReport> {
  return page.evaluate(() => {
    type Tracked = { canvas: HTMLCanvasElement; context: WebGLRenderingContext };
    const all = (window as unknown as { __contexts: Tracked[] }).__contexts;
    const preview = all.filter((c) => c.canvas.dataset.preview === "yes" || c.canvas.closest(".look-preview"));
    for (const c of preview) c.canvas.dataset.preview = "yes";
    return { total: all.length, preview: preview.length, previewLost: preview.map((c) => c.context.isContextLost()) };
  });
}

/** How many pixels differ clearly between two PNG screenshots of the same size. */
function changedPixels(page: Page, a: Buffer, b: Buffer): Promise<number> {
  return page.evaluate(
    async ([first, second]) => {
      const pixels = async (base64: string) => {
        const image = new Image();
        image.src = `data:image/png;base64,${base64}`;
        await image.decode();
        const canvas = document.createElement("canvas");
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext("2d")!;
        context.drawImage(image, 0, 0);
        return context.getImageData(0, 0, image.width, image.height).data;
      };
      const [x, y] = await Promise.all([pixels(first), pixels(second)]);
      let changed = 0;
      for (let i = 0; i < x.length; i += 4) {
        const d = Math.abs(x[i] - y[i]) + Math.abs(x[i + 1] - y[i + 1]) + Math.abs(x[i + 2] - y[i + 2]);
        if (d > 60) changed++;
      }
      return changed;
    },
    [a.toString("base64"), b.toString("base64")],
  );
}

const bodyColor = (page: Page) =>
  page.getAttribute('[role="radiogroup"][aria-label="Cuerpo"] [aria-checked="true"]', "aria-label");

describe("the agent editor's look preview", () => {
  it("draws the look, follows 🎲 Aleatorio, and lets its WebGL context go when the dialog closes", async () => {
    const { page, errors } = await openPage("/?sim", {
      viewport: { width: 1440, height: 900 },
      fakeClock: true,
      initScript: trackContexts,
    });
    await page.clock.runFor(2_000);
    await page.waitForSelector('[data-source="sim"]');
    const before = await contexts(page);
    expect(before.preview).toBe(0);

    await page.click("text=+ Agente");
    await page.waitForSelector(".look-preview canvas");
    await page.clock.runFor(500);
    const open = await contexts(page);
    expect(open.preview).toBe(1);
    expect(open.total).toBe(before.total + 1);

    const preview = await page.$(".look-preview");
    const shot = () => preview!.screenshot();
    const first = await shot();
    // Against the bare box the figure stands out.
    const setCanvasShown = (shown: boolean) =>
      page.evaluate((visible) => {
        document.querySelector<HTMLElement>(".look-preview canvas")!.style.visibility = visible ? "" : "hidden";
      }, shown);
    await setCanvasShown(false);
    const bare = await shot();
    await setCanvasShown(true);
    expect(await changedPixels(page, bare, first)).toBeGreaterThan(2_000);

    // One frame later without a change, the slowly turning figure barely moves.
    await page.clock.runFor(16);
    const still = await shot();
    const turning = await changedPixels(page, first, still);

    const color = await bodyColor(page);
    for (let i = 0; i < 10 && (await bodyColor(page)) === color; i++) await page.click("text=🎲 Aleatorio");
    expect(await bodyColor(page)).not.toBe(color);
    await page.clock.runFor(16);
    const changed = await changedPixels(page, still, await shot());
    expect(changed).toBeGreaterThan(1_500);
    expect(changed).toBeGreaterThan(10 * turning);

    await page.clock.runFor(300);
    await saveScreenshot(page, "agent-editor-new");

    // A narrow window stacks the columns, the look on top.
    const tops = () =>
      page.evaluate(() => [".agent-editor-look", ".agent-editor-main"].map((s) => document.querySelector(s)!.getBoundingClientRect().top));
    const [lookTop, mainTop] = await tops();
    expect(lookTop).toBe(mainTop);
    await resizeViewport(page, { width: 700, height: 900 });
    const [narrowLook, narrowMain] = await tops();
    expect(narrowLook).toBeLessThan(narrowMain);
    await resizeViewport(page, { width: 1440, height: 900 });

    await page.keyboard.press("Escape");
    await page.waitForSelector('[role="dialog"]', { state: "detached" });
    await page.clock.runFor(1_000);
    await expect.poll(async () => (await contexts(page)).previewLost).toEqual([true]);

    // Opening and closing again makes one new context each time and lets each go.
    for (let round = 0; round < 2; round++) {
      await page.click("text=+ Agente");
      await page.waitForSelector(".look-preview canvas");
      await page.clock.runFor(200);
      await contexts(page);
      await page.keyboard.press("Escape");
      await page.waitForSelector('[role="dialog"]', { state: "detached" });
      await page.clock.runFor(1_000);
    }
    await expect.poll(async () => (await contexts(page)).previewLost).toEqual([true, true, true]);
    expect(errors).toEqual([]);
  });

  it("is 200 px high and its picture fills the box, beside the form and stacked above it", async () => {
    const { page, errors } = await openPage("/?sim", { viewport: { width: 1280, height: 800 } });
    await page.waitForSelector('[data-source="sim"]');
    await page.click("text=+ Agente");
    await page.waitForSelector(".look-preview canvas");
    // Measured once the dialog has finished growing in.
    await page.$eval('[role="dialog"]', (dialog) => Promise.all(dialog.getAnimations().map((animation) => animation.finished)));
    const sizes = () =>
      page.$eval(".look-preview", async (box) => {
        await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
        const canvas = box.querySelector("canvas")!;
        const shown = canvas.getBoundingClientRect();
        const outer = box.getBoundingClientRect();
        const column = box.parentElement!.getBoundingClientRect();
        const px = (sizes: number[]) => sizes.map(Math.round);
        return {
          box: px([outer.width, outer.height]),
          column: Math.round(column.width),
          canvas: px([shown.width, shown.height]),
          drawn: px([canvas.width / devicePixelRatio, canvas.height / devicePixelRatio]),
        };
      });
    for (const width of [1280, 700]) {
      await resizeViewport(page, { width, height: 800 });
      const { box, column, canvas, drawn } = await sizes();
      expect({ width, box, canvas, drawn }).toEqual({ width, box: [column, 200], canvas: [column, 200], drawn: [column, 200] });
    }
    expect(errors).toEqual([]);
  });
});
