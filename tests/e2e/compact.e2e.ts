import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openPage, saveScreenshot } from "./support/browser";

describe("the compact mode in a browser", () => {
  it("opens /?compact in one named 380 × 640 popup from the menu and from M, loading it anew the second time", async () => {
    const { page, context } = await openPage("/?sim", { viewport: { width: 1280, height: 800 } });
    await page.waitForSelector('[data-source="sim"]');
    if (await page.$('[role="dialog"]')) await page.keyboard.press("Escape");

    const opened = context.waitForEvent("page");
    await page.click("text=Más ▾");
    await page.click("text=Modo compacto");
    const popup = await opened;
    await popup.waitForLoadState("load");
    await popup.waitForSelector(".compact-header");
    expect(new URL(popup.url()).search).toBe("?compact");
    expect(await popup.evaluate(() => [window.name, innerWidth, innerHeight])).toEqual(["calvorna-compacto", 380, 640]);
    const firstLoad = await popup.evaluate(() => performance.timeOrigin);

    await page.bringToFront();
    await page.keyboard.press("m");
    await popup.waitForFunction((before) => performance.timeOrigin !== before && document.querySelector(".compact-header"), firstLoad);
    expect(context.pages()).toHaveLength(2);
  });
});

/** Counts, from before the page's own scripts, every audio context and notification the page makes. */
const countMakers = `
  window.__made = { audio: 0, notifications: 0 };
  for (const name of ["AudioContext", "webkitAudioContext"]) {
    const Native = window[name];
    if (Native) window[name] = class extends Native { constructor(...a) { super(...a); window.__made.audio++; } };
  }
  const NativeNotification = window.Notification;
  if (NativeNotification) {
    window.Notification = class extends NativeNotification { constructor(...a) { super(...a); window.__made.notifications++; } };
    window.Notification.requestPermission = (...a) => { window.__made.notifications++; return NativeNotification.requestPermission(...a); };
  }
`;

const texts = (page: Page, selector: string) => page.$$eval(selector, (elements) => elements.map((e) => (e as HTMLElement).innerText));

describe("the compact view", () => {
  it("shows the simulated building in a column, with no scene, keys, sound or notifications", async () => {
    const { page, errors } = await openPage("/?compact&sim", { viewport: { width: 380, height: 640 }, initScript: countMakers });
    await page.waitForSelector(".compact-agent");
    expect(await page.title()).toBe("NIRAL · compacto");
    expect(await texts(page, ".compact-header .chip")).toEqual(["simulador"]);
    expect(await page.$("canvas")).toBeNull();
    const titles = await texts(page, ".compact-section:not(.compact-approvals) .compact-title");
    expect(titles.map((title) => title.split("\n")[0])).toEqual(["Quesca", "Lomar", "Velkop"]);
    // The simulated economy is on: each floor shows its balance badge in the small form.
    expect(await page.locator(".compact-title .balance-badge-compact").count()).toBe(3);
    const dots = await page.$$eval(".compact-floor-dot", (elements) => elements.map((e) => getComputedStyle(e).backgroundColor));
    expect(dots).toEqual(["rgb(216, 90, 48)", "rgb(127, 119, 221)", "rgb(29, 158, 117)"]);
    const rows = await texts(page, ".compact-agent-line");
    expect(rows).toHaveLength(10);
    expect(rows.some((row) => /^📋 Ana · \S/.test(row))).toBe(true);

    // Its keys are nobody's: no dialog, no search, no help.
    for (const key of ["a", "?", "Control+k", "1", "Escape"]) await page.keyboard.press(key);
    await page.click(".compact-header strong");
    expect(await page.$('[role="dialog"]')).toBeNull();
    // Pointer and key presses start no sound here, and nothing notifies.
    await page.waitForTimeout(2_000);
    expect(await page.evaluate(() => (window as unknown as { __made: unknown }).__made)).toEqual({ audio: 0, notifications: 0 });
    await saveScreenshot(page, "compact-view");
    expect(errors).toEqual([]);
  });
});
