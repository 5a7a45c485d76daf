import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import type { Snapshot } from "../../web/core/events";
import { makeAgent, makeApproval, makeFloor } from "../../web/core/testFixtures";
import type { TestBackend } from "../backend/testBackend";
import { openLinkedPage, startPageBackend } from "./support/backend";
import { resizeViewport } from "./support/browser";

const building: Snapshot = {
  floors: [makeFloor({ id: "f1", name: "Tienda online", level: 1 }), makeFloor({ id: "f2", name: "App", level: 2 })],
  agents: [makeAgent({ id: "a1", floorId: "f1", name: "Lucía", deskIndex: 0 })],
  messages: [],
  approvals: [makeApproval({ id: "p1", agentId: "a1", description: "esperando aprobación: npm test" })],
  setup: { done: true, baseDir: "C:\\dev", ownerName: "Ana", companyName: "Velkop Labs" },
};

let backend: TestBackend | undefined;
afterEach(async () => {
  await backend?.close();
  backend = undefined;
});

const moreMenu = '[role="menu"][aria-label="Más"]';
const floorMenu = '[role="menu"][aria-label="Piso"]';
const soundPopover = ".sound-menu";
const soundSettingsButton = 'button[aria-label="Ajustes de sonido"]';

/** What has the keyboard focus, as a user would name it. */
const focused = (page: Page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    return element?.getAttribute("aria-label") ?? element?.textContent ?? "";
  });
const openDialog = (page: Page) => page.getAttribute('[role="dialog"]', "aria-label");
const shown = (page: Page, selector: string) => page.isVisible(selector);
const inFloorView = (page: Page) => page.getAttribute('.camera-switch button:text-is("Piso")', "aria-pressed");

async function openBuilding(): Promise<Page> {
  backend = await startPageBackend(building);
  const { page } = await openLinkedPage("/", { viewport: { width: 1280, height: 800 }, fakeClock: true });
  await page.click('.camera-switch button:text-is("Piso")');
  return page;
}

describe("a dialog opened while a menu of the bar is open", () => {
  it("closes the menu, and the focus goes back to the menu's button when the dialog closes", async () => {
    const page = await openBuilding();
    const cases = [
      { opener: "text=Más ▾", menu: moreMenu, key: "t", dialog: "Tareas", back: "Más ▾" },
      { opener: "text=Piso ▾", menu: floorMenu, key: "h", dialog: "Historial", back: "Piso ▾" },
      { opener: soundSettingsButton, menu: soundPopover, key: "a", dialog: "Aprobaciones pendientes", back: "Ajustes de sonido" },
      { opener: "text=Más ▾", menu: moreMenu, key: "Control+k", dialog: "Buscar", back: "Más ▾" },
    ];
    for (const { opener, menu, key, dialog, back } of cases) {
      await page.click(opener);
      expect(await shown(page, menu), `${opener} opens`).toBe(true);
      await page.keyboard.press(key);
      expect(await openDialog(page), `${opener} then ${key}`).toBe(dialog);
      expect(await shown(page, menu), `${opener} then ${key}: the menu is closed`).toBe(false);
      expect(await page.$$eval('[role="menu"]:not([hidden]), .sound-menu', (all) => all.length)).toBe(0);
      await page.keyboard.press("Escape");
      expect(await page.$('[role="dialog"]')).toBeNull();
      expect(await focused(page), `${opener} then ${key}, closed`).toBe(back);
      // The menu stays closed once the dialog is gone; Escape went to the dialog alone.
      expect(await shown(page, menu)).toBe(false);
      expect(await inFloorView(page)).toBe("true");
    }
  });
});

describe("the sound settings popover", () => {
  it("closes as the bar's menus do: Escape, a press outside, and not only by leaving it", async () => {
    const page = await openBuilding();
    // Opened and never entered: the pointer stays on its button.
    await page.click(soundSettingsButton);
    expect(await shown(page, soundPopover)).toBe(true);
    await page.keyboard.press("Escape");
    expect(await shown(page, soundPopover), "Escape").toBe(false);
    expect(await focused(page)).toBe("Ajustes de sonido");
    // Escape closed only the popover: the floor view stays.
    expect(await inFloorView(page)).toBe("true");

    await page.click(soundSettingsButton);
    await page.mouse.click(640, 600);
    expect(await shown(page, soundPopover), "a press outside").toBe(false);

    // Its button toggles it, and the volume still works from the keyboard.
    await page.click(soundSettingsButton);
    await page.click(soundSettingsButton);
    expect(await shown(page, soundPopover), "pressed twice").toBe(false);
    await page.click(soundSettingsButton);
    await page.keyboard.press("Tab");
    expect(await page.evaluate(() => (document.activeElement as HTMLInputElement | null)?.type)).toBe("range");
    await page.keyboard.press("ArrowRight");
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem("calvorna.sonido.v1") ?? "{}").volume)).toBe(0.55);
    await page.keyboard.press("Escape");
    expect(await shown(page, soundPopover), "Escape from the slider").toBe(false);
    expect(await focused(page)).toBe("Ajustes de sonido");

    // One open at a time with the other menus.
    await page.click(soundSettingsButton);
    await page.click("text=Más ▾");
    expect(await shown(page, soundPopover)).toBe(false);
    expect(await shown(page, moreMenu)).toBe(true);
    await page.click(soundSettingsButton);
    expect(await page.$(moreMenu)).toBeNull();

    // A resize of the window closes it, as it closes every menu.
    await resizeViewport(page, { width: 1100, height: 800 });
    expect(await shown(page, soundPopover), "a resize").toBe(false);

    // Leaving it with the pointer still closes it.
    await page.click(soundSettingsButton);
    const box = (await page.locator(soundPopover).boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.move(box.x + box.width / 2, box.y + box.height + 80);
    expect(await shown(page, soundPopover), "left").toBe(false);
  });
});

describe("tooltips of the bar", () => {
  const titledInBar = (page: Page) =>
    page.$$eval('.top-bar [title]:not([role="menu"] *)', (all) => all.map((element) => element.getAttribute("title") ?? ""));

  it("are not drawn over an open menu, nor the approvals tooltip over the agent panel its press opened", async () => {
    const page = await openBuilding();
    expect(await titledInBar(page)).toEqual(expect.arrayContaining(["Opciones de App", "Ajustes de sonido", "Activar sonido (S)"]));
    for (const opener of ["text=Piso ▾", soundSettingsButton, "text=Más ▾"]) {
      await page.click(opener);
      expect(await titledInBar(page), opener).toEqual([]);
      await page.keyboard.press("Escape");
      expect(await titledInBar(page), `${opener} closed`).not.toEqual([]);
    }

    expect(await page.getAttribute(".approvals-button", "title")).toBe("Aprobaciones pendientes de todo el calvorna");
    await page.click(".approvals-button");
    await page.waitForSelector(".agent-panel");
    expect(await page.getAttribute(".approvals-button", "title")).toBeNull();
    await page.keyboard.press("Escape");
    await page.waitForSelector(".agent-panel", { state: "detached" });
    expect(await page.getAttribute(".approvals-button", "title")).toBe("Aprobaciones pendientes de todo el calvorna");
  });
});
