import path from "node:path";
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { defaultEconomySettings } from "../../web/core/economy";
import type { Snapshot } from "../../web/core/events";
import { makeAgent, makeApproval, makeFloor } from "../../web/core/testFixtures";
import type { TestBackend } from "../backend/testBackend";
import { openLinkedPage, startPageBackend } from "./support/backend";
import { outputDir } from "./support/paths";
import { resizeViewport } from "./support/browser";

const longFloor = "Consultoría de transformación digital para el sector agroalimentario";
const crowded: Snapshot = {
  floors: [
    makeFloor({ id: "f1", name: "Tienda online", level: 1 }),
    makeFloor({ id: "f2", name: longFloor, level: 2, color: "#7F77DD" }),
  ],
  agents: [
    makeAgent({ id: "a1", floorId: "f1", name: "Lucía", deskIndex: 0 }),
    makeAgent({ id: "a2", floorId: "f2", name: "Tomás", deskIndex: 0 }),
  ],
  messages: [],
  approvals: [
    makeApproval({ id: "p1", agentId: "a1", description: "esperando aprobación: npm test" }),
    makeApproval({ id: "p2", agentId: "a2", description: "esperando aprobación: npm publish" }),
  ],
  auth: "plan",
  quota: { status: "warning", utilization: 87, window: "five_hour", resetsAt: "2026-12-14T15:05:00.000Z" },
  economy: {
    settings: { ...defaultEconomySettings, enabled: true },
    balances: { f1: 9_007_199_254_740_991, f2: -9_007_199_254_740_991 },
    month: [],
  },
  setup: {
    done: true,
    baseDir: "C:\\dev",
    ownerName: "Ana",
    companyName: "Compañía Internacional de Servicios Profesionales Velkop y Asociados",
  },
};

// A building as users have it (an ordinary company and balance) with the fullest chips: plan
// sign-in and a warning quota that says when it comes back. One floor has a long name, one a short.
const everyday: Snapshot = {
  floors: [
    makeFloor({ id: "f1", name: "Alta", level: 1 }),
    makeFloor({ id: "f2", name: longFloor, level: 2, color: "#7F77DD" }),
  ],
  agents: [makeAgent({ id: "a1", floorId: "f2", name: "Lucía", deskIndex: 0 })],
  messages: [],
  approvals: [makeApproval({ id: "p1", agentId: "a1", description: "esperando aprobación: npm test" })],
  auth: "plan",
  quota: { status: "warning", utilization: 87, window: "five_hour", resetsAt: "2026-12-14T15:05:00.000Z" },
  economy: { settings: { ...defaultEconomySettings, enabled: true }, balances: { f1: 1_500, f2: 12_480 }, month: [] },
  setup: { done: true, baseDir: "C:\\dev", ownerName: "Ana", companyName: "Velkop Labs" },
};

let backend: TestBackend | undefined;
afterEach(async () => {
  await backend?.close();
  backend = undefined;
});

interface Box {
  what: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Every box of the bar a user reads or presses: buttons, selects, chips, the brand and its logo. */
function barBoxes(page: Page): Promise<Box[]> {
  return page.evaluate(() => {
    const bar = document.querySelector(".top-bar")!;
    const parts = bar.querySelectorAll<HTMLElement>("button, select, .chip, .brand, .brand-logo");
    return [...parts]
      .filter((part) => !part.closest("[role='menu']") && part.getClientRects().length > 0)
      .map((part) => {
        const { x, y, width, height } = part.getBoundingClientRect();
        const label = part.getAttribute("aria-label") ?? part.textContent ?? "";
        return { what: `${part.tagName.toLowerCase()}.${part.className} «${label.slice(0, 24)}»`, x, y, width, height };
      });
  });
}

/** The pairs of boxes that share more than a hair of area, and the boxes that leave the window. */
function collisions(boxes: Box[], windowWidth: number): string[] {
  const found: string[] = [];
  const slack = 0.5;
  boxes.forEach((a, i) => {
    if (a.x < -slack || a.x + a.width > windowWidth + slack) found.push(`${a.what} leaves the window`);
    for (const b of boxes.slice(i + 1)) {
      const across = Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x);
      const down = Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y);
      if (across > slack && down > slack) found.push(`${a.what} × ${b.what} (${across.toFixed(1)} × ${down.toFixed(1)} px)`);
    }
  });
  return found;
}

async function barShot(page: Page, name: string): Promise<void> {
  const bottom = await page.evaluate(() => document.querySelector(".top-bar")!.getBoundingClientRect().bottom);
  const width = page.viewportSize()!.width;
  await page.screenshot({ path: path.join(outputDir, `${name}.png`), clip: { x: 0, y: 0, width, height: Math.ceil(bottom) + 12 } });
}

const widths = [560, 700, 760, 800, 960, 1100, 1200, 1280, 1440];
const shotWidths = new Set([760, 1100, 1280]);

describe("the top bar", () => {
  it("never draws one of its boxes over another, in either view, from 560 px up", async () => {
    backend = await startPageBackend(crowded);
    const { page } = await openLinkedPage("/", { viewport: { width: 1440, height: 900 } });
    await page.selectOption(".floor-select", "f2");
    await page.waitForSelector(".balance-badge");
    const found: string[] = [];
    for (const view of ["floor", "cut"] as const) {
      await page.click(`.camera-switch button:text-is("${view === "cut" ? "Corte" : "Piso"}")`);
      await page.waitForFunction((floor) => Boolean(document.querySelector(".top-bar button[aria-haspopup]")?.textContent?.startsWith("Piso")) === floor, view === "floor");
      for (const width of widths) {
        await resizeViewport(page, { width, height: 900 });
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        const boxes = await barBoxes(page);
        found.push(...collisions(boxes, width).map((text) => `${view} ${width}px: ${text}`));
        if (shotWidths.has(width)) await barShot(page, `top-bar-${view}-${width}`);
      }
      await resizeViewport(page, { width: 1440, height: 900 });
    }
    expect(found).toEqual([]);
  });

  it("gives way with the floor list and the brand before the chips: at 1280 and 1440 px both chips read whole in either view", async () => {
    backend = await startPageBackend(everyday);
    const { page } = await openLinkedPage("/", { viewport: { width: 1440, height: 900 } });
    await page.selectOption(".floor-select", "f2");
    await page.waitForSelector(".balance-badge");
    const found: string[] = [];
    for (const view of ["floor", "cut"] as const) {
      await page.click(`.camera-switch button:text-is("${view === "cut" ? "Corte" : "Piso"}")`);
      await page.waitForFunction((floor) => Boolean(document.querySelector(".top-bar button[aria-haspopup]")?.textContent?.startsWith("Piso")) === floor, view === "floor");
      for (const width of [1280, 1440]) {
        await resizeViewport(page, { width, height: 900 });
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        const chips = await page.$$eval(".top-bar .chip-source, .top-bar .chip-quota", (all) =>
          all.map((chip) => ({ text: chip.textContent ?? "", cut: chip.scrollWidth > chip.clientWidth || chip.getClientRects().length === 0 })),
        );
        expect(chips.map((chip) => chip.text)).toEqual(["Agentes reales · plan de Claude", expect.stringMatching(/^cuota 87% · vuelve \S+, \d\d:\d\d$/)]);
        found.push(...chips.filter((chip) => chip.cut).map((chip) => `${view} ${width}px: «${chip.text}» is cut`));
        const list = await page.$eval(".floor-select", (select) => Math.round(select.getBoundingClientRect().width));
        if (list > 170) found.push(`${view} ${width}px: the floor list is ${list} px wide`);
        found.push(...collisions(await barBoxes(page), width).map((text) => `${view} ${width}px: ${text}`));
        await barShot(page, `top-bar-everyday-${view}-${width}`);
      }
    }
    expect(found).toEqual([]);

    // A short name gets a short list, whatever the longest option.
    await page.selectOption(".floor-select", "f1");
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    expect(await page.$eval(".floor-select", (list) => list.getBoundingClientRect().width)).toBeLessThan(100);
  });

  it("shows the ±9-quadrillion balances exactly, and a cut brand and chip keep their whole text as a tooltip", async () => {
    backend = await startPageBackend(crowded);
    const { page } = await openLinkedPage("/", { viewport: { width: 800, height: 900 } });
    await page.selectOption(".floor-select", "f2");
    expect(await page.textContent(".balance-badge")).toBe("−9.007.199.254.740.991 🍌");
    await page.selectOption(".floor-select", "f1");
    expect(await page.textContent(".balance-badge")).toBe("9.007.199.254.740.991 🍌");
    const cut = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>(".top-bar .brand, .top-bar .chip")]
        .filter((part) => part.scrollWidth > part.clientWidth + 1)
        .map((part) => [part.textContent, part.title]),
    );
    for (const [text, title] of cut) expect(title, text ?? "").toContain((text ?? "").replace(/…$/, ""));
  });
});

describe("the floor menu", () => {
  const focused = (page: Page) => page.evaluate(() => document.activeElement?.textContent ?? "");
  const floorMenu = '[role="menu"][aria-label="Piso"]';
  const menuOpen = (page: Page, selector: string) => page.isVisible(selector);
  const inFloorView = (page: Page) => page.getAttribute('.camera-switch button:text-is("Piso")', "aria-pressed");

  it("behaves like Más ▾: Escape, an outside press, the other menu, the arrows and Enter", async () => {
    backend = await startPageBackend(crowded);
    const { page } = await openLinkedPage("/", { viewport: { width: 1440, height: 900 }, fakeClock: true });
    await page.click('.camera-switch button:text-is("Piso")');
    await page.click("text=Piso ▾");
    expect(await menuOpen(page, floorMenu)).toBe(true);
    expect(await page.$$eval(`${floorMenu} > button`, (items) => items.map((item) => item.getAttribute("role")))).toEqual([
      "menuitem",
      "menuitem",
      "menuitem",
    ]);
    expect(await focused(page)).toBe("Nombre, color y carpeta");
    await page.keyboard.press("ArrowDown");
    expect(await focused(page)).toBe("Poner logo");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    expect(await focused(page)).toBe("Nombre, color y carpeta");
    await page.keyboard.press("ArrowUp");
    expect(await focused(page)).toBe("Archivar el piso");

    // Escape closes only the menu: the floor view stays.
    await page.keyboard.press("Escape");
    expect(await menuOpen(page, floorMenu)).toBe(false);
    expect(await focused(page)).toBe("Piso ▾");
    expect(await inFloorView(page)).toBe("true");

    // A press outside closes it.
    await page.click("text=Piso ▾");
    await page.mouse.click(700, 600);
    expect(await menuOpen(page, floorMenu)).toBe(false);

    // One menu at a time.
    await page.click("text=Piso ▾");
    await page.click("text=Más ▾");
    expect(await menuOpen(page, floorMenu)).toBe(false);
    expect(await menuOpen(page, '[role="menu"][aria-label="Más"]')).toBe(true);
    await page.click("text=Piso ▾");
    expect(await page.$('[role="menu"][aria-label="Más"]')).toBeNull();
    expect(await menuOpen(page, floorMenu)).toBe(true);

    // From the keyboard: the arrow opens it, Enter chooses.
    await page.keyboard.press("Escape");
    await page.keyboard.press("ArrowDown");
    expect(await focused(page)).toBe("Nombre, color y carpeta");
    await page.keyboard.press("Enter");
    expect(await page.getAttribute('[role="dialog"]', "aria-label")).toBe("Ajustes del piso");
  });

  it("gives the focus back to Piso ▾ when its dialogs close, and keeps Tab inside them", async () => {
    backend = await startPageBackend(crowded);
    const { page } = await openLinkedPage("/", { viewport: { width: 1280, height: 800 }, fakeClock: true });
    await page.click('.camera-switch button:text-is("Piso")');
    const inDialog = () => page.evaluate(() => document.querySelector('[role="dialog"]')?.contains(document.activeElement) ?? false);
    for (const [item, title, close] of [
      ["Nombre, color y carpeta", "Ajustes del piso", "Escape"],
      ["Archivar el piso", "Archivar piso", "pointer"],
    ] as const) {
      await page.click("text=Piso ▾");
      await page.click(`text=${item}`);
      expect(await page.getAttribute('[role="dialog"]', "aria-label")).toBe(title);
      for (let i = 0; i < 12; i++) {
        await page.keyboard.press(i % 4 === 3 ? "Shift+Tab" : "Tab");
        expect(await inDialog(), `${title}, press ${i + 1}`).toBe(true);
      }
      if (close === "Escape") await page.keyboard.press("Escape");
      else await page.click('[role="dialog"] [aria-label="Cerrar"]');
      expect(await page.$('[role="dialog"]')).toBeNull();
      expect(await focused(page), title).toBe("Piso ▾");
    }
  });
});

describe("the search palette", () => {
  it("keeps Tab and Shift+Tab inside while results come and go", async () => {
    backend = await startPageBackend(crowded);
    const { page } = await openLinkedPage("/", { viewport: { width: 1280, height: 800 }, fakeClock: true });
    await page.keyboard.press("Control+k");
    await page.waitForSelector('[role="dialog"][data-kind="search"]');
    const inDialog = () => page.evaluate(() => document.querySelector('[role="dialog"]')?.contains(document.activeElement) ?? false);
    const escaped: string[] = [];
    for (let i = 0; i < 60; i++) {
      if (i === 20) await page.fill('input[aria-label="Buscar"]', "a");
      if (i === 40) await page.fill('input[aria-label="Buscar"]', "zzzz");
      await page.keyboard.press(i % 3 === 2 ? "Shift+Tab" : "Tab");
      if (!(await inDialog())) escaped.push(`press ${i + 1}: ${await page.evaluate(() => document.activeElement?.tagName)}`);
    }
    expect(escaped).toEqual([]);
  });
});

describe("the approvals dialog", () => {
  it("lines its requests up with the dialog's other content", async () => {
    backend = await startPageBackend(crowded);
    const { page } = await openLinkedPage("/", { viewport: { width: 1280, height: 800 }, fakeClock: true });
    await page.click(".approvals-button");
    await page.waitForSelector(".approval-list");
    const lefts = await page.evaluate(() => {
      const body = document.querySelector('[role="dialog"] .dialog-body')!;
      const inner = body.getBoundingClientRect().left + parseFloat(getComputedStyle(body).paddingLeft);
      return [...document.querySelectorAll(".approval-item")].map((item) => Math.round(item.getBoundingClientRect().left - inner) || 0);
    });
    expect(lefts).toEqual([0, 0]);
  });
});
