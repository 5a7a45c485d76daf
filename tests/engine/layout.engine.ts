import type { WebDriver } from "selenium-webdriver";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Snapshot } from "../../web/core/events";
import { building } from "./support/building";
import { waitFor } from "./support/program";
import { openEngineSession, saveScreenshot, screenshotOnFailure, type EngineSession } from "./support/session";

// A 60-character company name, the plan suffix and a warning quota: the fullest the bar gets.
const longName = "Cooperativa de Desarrolladores Independientes del Sur, Ltda.";
const crowded: Snapshot = {
  ...building,
  auth: "plan",
  quota: { status: "warning", utilization: 87, window: "five_hour", resetsAt: "2026-12-14T15:05:00.000Z" },
  setup: { ...building.setup!, companyName: longName },
};

let session: EngineSession;
let driver: WebDriver;
beforeAll(async () => {
  session = await openEngineSession(crowded);
  driver = session.driver;
});
afterAll(async () => {
  await session?.close();
});

interface BarLayout {
  width: number;
  barHeight: number;
  brandMakerShown: boolean;
  brandCut: boolean;
  /** Controls not wholly inside the window, or whose middle does not take the pointer. */
  misplaced: string[];
  /** Controls whose text is wider than the control (text measured by this engine's fonts). */
  clipped: string[];
  /** Pairs of controls that overlap. */
  overlapping: string[];
}

/** The top bar's layout in the window's page, or in the page of the test's frame. */
function barLayout(inFrame: boolean): Promise<BarLayout> {
  return driver.executeScript<BarLayout>(
    `const win = arguments[0] ? document.getElementById("layout-frame").contentWindow : window;
     const doc = win.document;
     const name = (element) => (element.getAttribute("aria-label") || element.textContent || element.className).trim();
     const controls = [...doc.querySelectorAll(".top-bar button, .top-bar select")].filter((c) => c.getClientRects().length > 0);
     const boxes = controls.map((c) => c.getBoundingClientRect());
     const misplaced = controls.filter((control, i) => {
       const r = boxes[i];
       const inside = r.left >= 0 && r.top >= 0 && r.right <= win.innerWidth && r.bottom <= win.innerHeight && r.width > 0;
       return !inside || !control.contains(doc.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
     }).map(name);
     const clipped = controls.filter((c) => c.tagName === "BUTTON" && c.scrollWidth > c.clientWidth + 1).map(name);
     const overlapping = [];
     for (let i = 0; i < boxes.length; i++) {
       for (let j = i + 1; j < boxes.length; j++) {
         const a = boxes[i], b = boxes[j];
         if (controls[i].contains(controls[j]) || controls[j].contains(controls[i])) continue;
         if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5) {
           overlapping.push(name(controls[i]) + " / " + name(controls[j]));
         }
       }
     }
     const brand = doc.querySelector(".brand");
     const maker = doc.querySelector(".brand-maker");
     return {
       width: win.innerWidth,
       barHeight: doc.querySelector(".top-bar").getBoundingClientRect().height,
       brandMakerShown: maker !== null && maker.getClientRects().length > 0 && win.getComputedStyle(maker).display !== "none",
       brandCut: brand.scrollWidth > brand.clientWidth,
       misplaced, clipped, overlapping,
     };`,
    inFrame,
  );
}

function expectSoundBar(layout: BarLayout) {
  expect(layout.misplaced).toEqual([]);
  expect(layout.clipped).toEqual([]);
  expect(layout.overlapping).toEqual([]);
  // Below 760 px the bar always wraps; wider, it wraps only where its groups would not fit on one line.
  if (layout.width < 760) expect(layout.barHeight).toBeGreaterThan(52);
  else expect(layout.barHeight).toBeGreaterThanOrEqual(52);
  expect(layout.brandMakerShown).toBe(layout.width >= 1100);
}

describe("the top bar laid out with the engine's own text measuring", () => {
  // The window is no narrower than 960 px: below that the page is laid out in a frame of that width.
  it.each([700, 760, 860])("keeps every control whole, apart and clickable at %i px (in a frame)", async (width) => {
    screenshotOnFailure(driver);
    await driver.executeScript(
      `const frame = document.getElementById("layout-frame") ?? document.createElement("iframe");
       frame.id = "layout-frame";
       frame.style.cssText = "position:fixed;left:0;top:0;height:800px;border:0;z-index:100000;background:white;width:" + arguments[0] + "px";
       frame.src = "index.html?sim";
       document.body.append(frame);`,
      width,
    );
    await waitFor(
      () => driver.executeScript<boolean>(`const doc = document.getElementById("layout-frame").contentDocument;
        return doc !== null && doc.querySelector('[data-source="sim"]') !== null;`),
      "the framed page's top bar",
    );
    const layout = await barLayout(true);
    expect(layout.width).toBe(width);
    expectSoundBar(layout);
    // "NIRAL" itself is never cut away on a narrow window.
    expect(layout.brandCut).toBe(false);
    if (width === 700) await saveScreenshot(driver, "engine-top-bar-700");
    await driver.executeScript('document.getElementById("layout-frame").remove();');
  });

  it.each([960, 1100, 1280, 1440])("keeps every control whole, apart and clickable in a window %i px wide", async (width) => {
    screenshotOnFailure(driver);
    const frame = await driver.executeScript<{ outer: number; inner: number }>("return { outer: outerWidth, inner: innerWidth };");
    await driver.manage().window().setRect({ width: width + frame.outer - frame.inner, height: 900 });
    await waitFor(async () => (await driver.executeScript<number>("return innerWidth;")) === width, `a page ${width} px wide`, 10_000);
    const layout = await barLayout(false);
    expectSoundBar(layout);
    if (width >= 1100) {
      // The long company name ends in an ellipsis; "NIRAL" keeps its room before it.
      expect(layout.brandCut).toBe(true);
      expect(await driver.executeScript("return document.querySelector('.brand').clientWidth")).toBeGreaterThanOrEqual(60);
    }
    if (width === 1440) await saveScreenshot(driver, "engine-top-bar-1440");
  });
});
