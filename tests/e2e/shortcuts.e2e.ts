import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openPage, saveScreenshot } from "./support/browser";

// The keyboard of the main view, driven through the browser's real key
// handling on the simulated seed building (floors Velkop, Lomar, Quesca from
// the bottom; Lomar seats Dani, Sol and Lu at desks 0, 1 and 2).

const agentName = (page: Page) => page.evaluate(() => document.querySelector(".agent-panel .agent-name")?.textContent ?? null);
const dialogTitle = (page: Page) => page.evaluate(() => document.querySelector('[role="dialog"]')?.getAttribute("aria-label") ?? null);
const cameraMode = (page: Page) =>
  page.evaluate(() => (document.querySelector('.camera-switch button[aria-pressed="true"]')?.textContent === "Piso" ? "floor" : "cut"));
const focusedLabel = (page: Page) => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.tagName);

/** A key event as a layout with AltGr sends it: the browser reports Ctrl and Alt held, and the AltGraph state. */
async function altGraphKey(page: Page, key: string) {
  await page.evaluate((typed) => {
    const init = { key: typed, bubbles: true, cancelable: true, ctrlKey: true, altKey: true, modifierAltGraph: true };
    const event = new KeyboardEvent("keydown", init as KeyboardEventInit);
    if (!event.getModifierState("AltGraph")) throw new Error("this browser does not carry the AltGraph state");
    document.body.dispatchEvent(event);
  }, key);
}

describe("keyboard shortcuts", () => {
  it("drives floors, agents, dialogs and search from the keyboard, and leaves fields and modified keys alone", async () => {
    const { page, errors } = await openPage("/?sim", { viewport: { width: 1280, height: 800 } });
    await page.waitForSelector('[data-source="sim"]');
    await page.waitForFunction(() => document.querySelectorAll(".floor-select option").length === 3);
    if (await dialogTitle(page)) await page.keyboard.press("Escape");
    expect(await dialogTitle(page)).toBeNull();

    // Digits count floors from the bottom; 4 has no floor.
    await page.keyboard.press("2");
    expect([await cameraMode(page), await page.inputValue(".floor-select")]).toEqual(["floor", "floor-lomar"]);
    await page.keyboard.press("4");
    expect(await page.inputValue(".floor-select")).toBe("floor-lomar");

    // ] and [ walk the floor's agents by desk and wrap.
    const walked: (string | null)[] = [];
    for (const key of ["]", "]", "]", "]", "["]) {
      await page.keyboard.press(key);
      walked.push(await agentName(page));
    }
    expect(walked).toEqual(["Dani", "Sol", "Lu", "Dani", "Lu"]);
    // Typed with AltGr it still walks; a plain Ctrl+Alt+] does not.
    await altGraphKey(page, "]");
    expect(await agentName(page)).toBe("Dani");
    await page.keyboard.press("Control+Alt+BracketRight");
    expect(await agentName(page)).toBe("Dani");

    // Letters typed into the chat field stay there; Ctrl+K opens the search from it and keeps its text on a second press.
    await page.click('input[aria-label="Mensaje"]');
    await page.keyboard.type("c?a1");
    expect(await page.inputValue('input[aria-label="Mensaje"]')).toBe("c?a1");
    expect([await cameraMode(page), await dialogTitle(page)]).toEqual(["floor", null]);
    await page.keyboard.press("Control+k");
    expect(await dialogTitle(page)).toBe("Buscar");
    expect(await focusedLabel(page)).toBe("Buscar");
    await page.keyboard.type("diseno");
    await page.keyboard.press("Control+k");
    expect(await page.inputValue('input[aria-label="Buscar"]')).toBe("diseno");
    expect(await page.textContent('[role="option"][aria-selected="true"] .search-title')).toBe("🎨 Cata");
    await saveScreenshot(page, "search-palette");
    // Escape closes the search and gives the focus back to the chat field, its text kept.
    await page.keyboard.press("Escape");
    expect(await dialogTitle(page)).toBeNull();
    expect(await focusedLabel(page)).toBe("Mensaje");
    expect(await page.inputValue('input[aria-label="Mensaje"]')).toBe("c?a1");
    // Escape typed in the field is the field's: the panel stays.
    await page.keyboard.press("Escape");
    expect(await agentName(page)).toBe("Dani");

    // Out of the field, Escape deselects, then goes back to the cut view.
    await page.evaluate(() => (document.activeElement as HTMLElement).blur());
    await page.keyboard.press("Escape");
    expect([await agentName(page), await cameraMode(page)]).toEqual([null, "floor"]);
    await page.keyboard.press("Escape");
    expect(await cameraMode(page)).toBe("cut");

    // Modified letters do nothing; Shift acts as the plain key.
    await page.keyboard.press("1");
    for (const key of ["Control+c", "Alt+c", "Meta+c"]) await page.keyboard.press(key);
    expect(await cameraMode(page)).toBe("floor");
    await page.keyboard.press("Shift+C");
    expect(await cameraMode(page)).toBe("cut");
    await page.keyboard.press("Shift+A");
    expect(await dialogTitle(page)).toBe("Aprobaciones pendientes");
    // With a dialog open the keys are the dialog's.
    await page.keyboard.press("2");
    await page.keyboard.press("?");
    expect([await dialogTitle(page), await cameraMode(page)]).toEqual(["Aprobaciones pendientes", "cut"]);
    await page.keyboard.press("Escape");
    await page.keyboard.press("?");
    expect(await dialogTitle(page)).toBe("Atajos de teclado");
    expect(await page.locator('[role="dialog"] dt').count()).toBe(16);
    await saveScreenshot(page, "shortcuts-help");
    await page.keyboard.press("Escape");

    // The palette finds by role without its accent and chooses with Enter; a miss says so.
    await page.keyboard.press("Control+k");
    await page.keyboard.type("zzz");
    expect(await page.textContent(".search-empty")).toBe("Nada con «zzz».");
    await page.fill('input[aria-label="Buscar"]', "DISEÑO");
    await page.keyboard.press("Enter");
    expect([await dialogTitle(page), await agentName(page), await cameraMode(page)]).toEqual([null, "Cata", "floor"]);
    expect(await page.inputValue(".floor-select")).toBe("floor-velkop");
    expect(errors).toEqual([]);
  });
});
