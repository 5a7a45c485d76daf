import { afterEach, describe, expect, it } from "vitest";
import type { Snapshot } from "../../web/core/events";
import { makeAgent, makeApproval, makeFloor } from "../../web/core/testFixtures";
import { startSilentListener, type SilentListener } from "../backend/silentListener";
import type { TestBackend } from "../backend/testBackend";
import { until } from "../backend/until";
import { handshakeLimitMs } from "../../web/core/link/connect";
import { openLinkedPage, pageBackendPort, startPageBackend } from "./support/backend";
import { openPage, saveScreenshot } from "./support/browser";

const building: Snapshot = {
  floors: [
    makeFloor({ id: "f1", name: "Tienda online", level: 1, color: "#1D9E75" }),
    makeFloor({ id: "f2", name: "App móvil", level: 2, color: "#4A7FC1" }),
  ],
  agents: [
    makeAgent({ id: "a1", floorId: "f1", name: "Lucía", deskIndex: 0, state: "working" }),
    makeAgent({ id: "a2", floorId: "f2", name: "Tomás", deskIndex: 1, role: "designer" }),
  ],
  messages: [],
  approvals: [makeApproval({ id: "p1", agentId: "a1", description: "esperando aprobación: npm test" })],
  auth: "plan",
  quota: { status: "warning", utilization: 87, window: "five_hour", resetsAt: "2026-12-14T15:05:00.000Z" },
  setup: { done: true, baseDir: "C:\\dev", ownerName: "Ana", companyName: "Velkop Labs" },
};

let backend: TestBackend | undefined;
let silent: SilentListener | undefined;
afterEach(async () => {
  await backend?.close();
  backend = undefined;
  await silent?.close();
  silent = undefined;
});

const sourceChip = ".chip-source";

describe("source chip", () => {
  it("shows the link lost at load, then the simulator after 1.5 s without a backend", async () => {
    // The page's clock stands still until the test runs it: on a loaded
    // machine the 1.5 s could otherwise pass before the chip is first read.
    const { page } = await openPage("/", { viewport: { width: 1440, height: 900 }, fakeClock: true });
    expect(await page.textContent(sourceChip)).toBe("Sin conexión");
    await page.clock.runFor(1_400);
    expect(await page.textContent(sourceChip)).toBe("Sin conexión");
    await page.clock.runFor(200);
    await page.waitForSelector('[data-source="sim"]', { timeout: 10_000 });
    expect(await page.getAttribute(sourceChip, "title")).toBe(
      "Sin backend: los agentes son simulados. Arranca server/ y recarga.",
    );
  });

  it("shows the simulator at once with the switch sim and opens no socket", async () => {
    const { page } = await openPage("/?sim", {
      initScript: `window.__sockets = 0; const Native = WebSocket;
        window.WebSocket = class extends Native { constructor(...a) { super(...a); window.__sockets++; } };`,
    });
    await page.waitForSelector(sourceChip);
    expect(await page.getAttribute(sourceChip, "data-source")).toBe("sim");
    await page.waitForTimeout(2_000);
    expect(await page.evaluate(() => (window as unknown as { __sockets: number }).__sockets)).toBe(0);
  });

  it("links to the test backend though the page's script thread is held past the fallback time", async () => {
    backend = await startPageBackend(building);
    // As on a loaded machine: once the page has opened its socket and set its
    // fallback, the script thread is held for 3 s of real time, twice the
    // fallback's 1.5 s. Each load of the page is counted.
    const { page } = await openLinkedPage("/", {
      initScript: `sessionStorage.loads = String(Number(sessionStorage.loads ?? 0) + 1);
        const realNow = Date.now;
        const Native = WebSocket;
        window.WebSocket = class extends Native {
          constructor(...args) {
            super(...args);
            queueMicrotask(() => { const end = realNow() + 3000; while (realNow() < end); });
          }
        };`,
    });
    expect(await page.getAttribute(sourceChip, "data-source")).toBe("server");
    // Linked on its first load, not after loads that fell back to the simulator.
    expect(await page.evaluate(() => sessionStorage.getItem("loads"))).toBe("1");
  });

  it("links to a backend that answers the handshake only after 3 s, never showing the simulator", async () => {
    backend = await startPageBackend(building);
    backend.hold();
    const { page } = await openPage("/", {
      initScript: `window.__sources = [];
        new MutationObserver(() => {
          const source = document.querySelector("[data-source]")?.getAttribute("data-source");
          if (source && window.__sources.at(-1) !== source) window.__sources.push(source);
        }).observe(document, { subtree: true, childList: true, attributes: true });`,
    });
    await page.waitForTimeout(3_000);
    backend.release();
    await page.waitForSelector('[data-source="server"]', { timeout: 20_000 });
    await page.waitForTimeout(1_000);
    expect(await page.evaluate(() => (window as unknown as { __sources: string[] }).__sources)).toEqual(["connecting", "server"]);
  });

  it("gives way to the simulator once a handshake nobody answers has had 6 s, not the client's 20 s", async () => {
    silent = await startSilentListener(pageBackendPort);
    // The page's clock stands still but for what the test lets run; the socket is real.
    const { page } = await openPage("/", { fakeClock: true });
    await until(() => silent!.accepted() === 1, "the page's connection to be accepted", 30_000);
    await page.clock.runFor(handshakeLimitMs - 100);
    expect(await page.getAttribute(sourceChip, "data-source")).toBe("connecting");
    await page.clock.runFor(100);
    await page.waitForSelector('[data-source="sim"]', { timeout: 10_000 });
    expect(silent.accepted()).toBe(1);
  });

  it("follows the real backend, its plan and quota, and its loss", async () => {
    backend = await startPageBackend(building);
    const { page } = await openLinkedPage("/", { viewport: { width: 1440, height: 900 } });
    expect(await page.textContent(sourceChip)).toBe("Agentes reales · plan de Claude");
    expect(await page.textContent(".chip-quota")).toMatch(/^cuota 87% · vuelve \S+ \d\d:\d\d$/);
    expect(await page.textContent(".brand")).toBe("NIRAL by Velkop · Velkop Labs");
    await saveScreenshot(page, "frame-top-bar-server");
    backend.drop();
    await backend.close();
    backend = undefined;
    await page.waitForSelector('[data-source="connecting"]', { timeout: 10_000 });
    expect(await page.$(".chip-quota")).toBeNull();
  });
});

describe("notices", () => {
  it("shows the backend's notice, clears it after 5 s or on a click, and lets a newer one replace it", async () => {
    backend = await startPageBackend(building);
    // Time stands still but for what the test lets run, from the page's
    // first script on, so no pause can fall behind a clock already running.
    const { page } = await openLinkedPage("/", { fakeClock: true });
    const notice = (text: string) => backend!.push({ type: "notice", ts: new Date().toISOString(), text });

    notice("No se envió el mensaje: el backend lo rechazó.");
    await page.waitForSelector(".notice-toast");
    notice("El backend no respondió al historial.");
    await page.waitForFunction(() => document.querySelector(".notice-toast")?.textContent === "El backend no respondió al historial.");
    await page.clock.runFor(4_900);
    expect(await page.$(".notice-toast")).not.toBeNull();
    await page.clock.runFor(200);
    await page.waitForSelector(".notice-toast", { state: "detached" });

    notice("Otra vez");
    await page.waitForSelector(".notice-toast");
    await page.click(".notice-toast");
    await page.waitForSelector(".notice-toast", { state: "detached" });
  });
});

describe("top bar layout", () => {
  it("keeps every control at 1440 px and shows the dialogs at their widths", async () => {
    backend = await startPageBackend(building);
    const { page } = await openLinkedPage("/", { viewport: { width: 1440, height: 900 } });
    expect(await page.textContent(".approvals-button")).toBe("1aprobación");
    await page.click("text=Más ▾");
    await saveScreenshot(page, "frame-more-menu-1440");
    await page.click("text=Reporte diario");
    expect(await page.evaluate(() => (document.querySelector('[role="dialog"]') as HTMLElement).offsetWidth)).toBe(760);
    await page.keyboard.press("Escape");
    await page.click("text=Más ▾");
    await page.click("text=Papelera");
    expect(await page.evaluate(() => (document.querySelector('[role="dialog"]') as HTMLElement).offsetWidth)).toBe(420);
    // A press that starts in the box and ends on the backdrop keeps the dialog.
    const box = (await page.$('[role="dialog"]'))!.boundingBox();
    const { x, y, width } = (await box)!;
    await page.mouse.move(x + width / 2, y + 20);
    await page.mouse.down();
    await page.mouse.move(8, 880);
    await page.mouse.up();
    expect(await page.$('[role="dialog"]')).not.toBeNull();
    await page.mouse.click(8, 880);
    expect(await page.$('[role="dialog"]')).toBeNull();
  });

  it("enters the shown floor with Piso and the list, and returns to the cut view with Corte", async () => {
    backend = await startPageBackend(building);
    const { page } = await openLinkedPage("/", { viewport: { width: 1440, height: 900 } });
    const pressed = (label: string) => page.getAttribute(`.camera-switch button:text-is("${label}")`, "aria-pressed");
    expect(await page.inputValue(".floor-select")).toBe("f2");
    await page.click('.camera-switch button:text-is("Piso")');
    expect([await pressed("Corte"), await pressed("Piso")]).toEqual(["false", "true"]);
    await page.selectOption(".floor-select", "f1");
    expect(await page.inputValue(".floor-select")).toBe("f1");
    await page.click('.camera-switch button:text-is("Corte")');
    expect([await pressed("Corte"), await pressed("Piso")]).toEqual(["true", "false"]);
    // The floor stays chosen for the next visit.
    expect(await page.inputValue(".floor-select")).toBe("f1");
  });

  it("lays the more menu over an open agent panel, every item reachable", async () => {
    backend = await startPageBackend(building);
    const { page } = await openLinkedPage("/", { viewport: { width: 1440, height: 900 } });
    await page.click(".approvals-button");
    await page.waitForSelector(".side-panel");
    await page.click("text=Más ▾");
    const covered = await page.evaluate(() =>
      [...document.querySelectorAll('[role="menuitem"]')]
        .filter((item) => {
          const r = item.getBoundingClientRect();
          return !item.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
        })
        .map((item) => item.textContent),
    );
    expect(covered).toEqual([]);
    await page.click("text=Papelera");
    expect(await page.getAttribute('[role="dialog"]', "aria-label")).toBe("Papelera");
  });

  // A 60-character company name, the plan suffix and a warning quota: the fullest the bar gets.
  const longName = "Cooperativa de Desarrolladores Independientes del Sur, Ltda.";
  const crowded: Snapshot = { ...building, setup: { ...building.setup!, companyName: longName } };

  it.each([
    [700, 800],
    [960, 640],
    [1100, 800],
    [1280, 800],
    [1440, 900],
  ])("at %i × %i px keeps every control inside the window and clickable, with a long company name", async (width, height) => {
    expect(longName).toHaveLength(60);
    backend = await startPageBackend(crowded);
    // The page's clock stands still: on a busy machine the simulator's 1.5 s must not win over the backend, and only layout counts here.
    const { page } = await openLinkedPage("/", { viewport: { width, height }, fakeClock: true });
    const wide = width >= 1100;
    expect(await page.isVisible(".brand-maker")).toBe(wide);
    expect(await page.isVisible(".approvals-button .wide-only")).toBe(wide);
    expect(await page.getAttribute(".brand", "title")).toBe(`NIRAL by Velkop · ${longName}`);
    // A quota chip cut short keeps its whole text in its tooltip.
    const quota = await page.$eval(".chip-quota", (chip) => ({
      text: chip.textContent,
      cut: chip.scrollWidth > chip.clientWidth + 1,
      title: chip.getAttribute("title") ?? "",
    }));
    expect(quota.text).toMatch(/^cuota 87% · vuelve /);
    if (quota.cut) expect(quota.title.startsWith(`${quota.text}\n`)).toBe(true);
    expect(await page.isVisible(".chip-quota .wide-only")).toBe(wide);
    // "NIRAL" itself is never cut away: whole on narrow windows, before the ellipsis on wide ones.
    const brandBox = await page.$eval(".brand", (element) => ({ width: element.clientWidth, cut: element.scrollWidth > element.clientWidth }));
    if (wide) expect(brandBox.width).toBeGreaterThanOrEqual(60);
    else expect(brandBox.cut).toBe(false);
    if (wide) {
      const brand = await page.$eval(".brand", (element) => ({
        cut: element.scrollWidth > element.clientWidth,
        ellipsis: getComputedStyle(element).textOverflow,
      }));
      expect(brand).toEqual({ cut: true, ellipsis: "ellipsis" });
    }
    const barHeight = await page.evaluate(() => document.querySelector(".top-bar")!.getBoundingClientRect().height);
    // Below 760 px the bar always wraps; wider, it wraps only where its groups would not fit on one line.
    if (width < 760) expect(barHeight).toBeGreaterThan(52);
    else expect(barHeight).toBeGreaterThanOrEqual(52);
    // Every control lies wholly inside the window, and its middle takes the pointer (nothing of the building over it).
    const misplaced = await page.evaluate(() =>
      [...document.querySelectorAll(".top-bar button, .top-bar select")]
        .filter((control) => {
          const r = control.getBoundingClientRect();
          const inside = r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight && r.width > 0;
          return !inside || !control.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
        })
        .map((control) => control.textContent),
    );
    expect(misplaced).toEqual([]);
    await page.click("text=+ Agente");
    expect(await page.getAttribute('[role="dialog"]', "aria-label")).toBe("Nuevo agente");
    await page.keyboard.press("Escape");
    await page.click("text=Más ▾");
    expect(await page.isVisible('[role="menuitem"]:has-text("Atajos de teclado")')).toBe(true);
    await page.click("text=Más ▾");
    await saveScreenshot(page, `frame-top-bar-${width}`);
  });
});

describe("below 760 px with the agent panel open", () => {
  it("starts the panel under the wrapped bar and keeps the notice off the panel's controls", async () => {
    backend = await startPageBackend(building);
    // A still clock: the simulator's 1.5 s cannot win on a busy machine, and the notice stays until clicked.
    const { page } = await openLinkedPage("/", { viewport: { width: 700, height: 800 }, fakeClock: true });
    await page.click(".approvals-button");
    await page.waitForSelector(".agent-panel");
    await page.$eval(".agent-panel", (element) => Promise.all(element.getAnimations().map((animation) => animation.finished)));
    const [bar, panel] = await page.evaluate(() =>
      [".top-bar", ".agent-panel"].map((selector) => document.querySelector(selector)!.getBoundingClientRect().toJSON()),
    );
    expect(bar.height).toBeGreaterThan(52);
    expect(panel.top).toBeGreaterThanOrEqual(bar.bottom);
    // Every bar control still takes its own clicks beside the panel.
    const barCovered = await page.evaluate(() =>
      [...document.querySelectorAll(".top-bar button, .top-bar select")]
        .filter((control) => {
          const r = control.getBoundingClientRect();
          return !control.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
        })
        .map((control) => control.textContent),
    );
    expect(barCovered).toEqual([]);

    backend.push({ type: "notice", ts: new Date().toISOString(), text: "No se envió el mensaje: el backend no respondió." });
    await page.waitForSelector(".notice-toast");
    const panelCovered = await page.evaluate(() =>
      [...document.querySelectorAll(".agent-panel button, .agent-panel input, .agent-panel label")]
        .filter((control) => {
          const r = control.getBoundingClientRect();
          return !control.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
        })
        .map((control) => control.textContent || control.getAttribute("aria-label")),
    );
    expect(panelCovered).toEqual([]);
    const notice = await page.$eval(".notice-toast", (element) => element.getBoundingClientRect().toJSON());
    expect(notice.right).toBeLessThanOrEqual(panel.left);
    await saveScreenshot(page, "frame-panel-700");
    await page.click(".notice-toast");
    await page.waitForSelector(".notice-toast", { state: "detached" });
  });
});

describe("keyboard focus", () => {
  it("walks the more menu with the arrows, keeps Tab inside the dialog and gives the focus back on closing", async () => {
    backend = await startPageBackend(building);
    const { page } = await openLinkedPage("/", { viewport: { width: 1280, height: 800 }, fakeClock: true });
    const focused = () => page.evaluate(() => document.activeElement?.textContent ?? "");
    await page.focus("text=Más ▾");
    await page.keyboard.press("Enter");
    expect(await focused()).toBe("HistorialH");
    await page.keyboard.press("ArrowUp");
    expect(await focused()).toBe("Atajos de teclado?");
    await page.keyboard.press("ArrowDown");
    expect(await focused()).toBe("HistorialH");
    for (let i = 0; i < 8; i++) await page.keyboard.press("ArrowDown");
    expect(await focused()).toBe("Papelera");
    await page.keyboard.press("Enter");
    expect(await page.$('[role="menu"]')).toBeNull();
    expect(await page.getAttribute('[role="dialog"]', "aria-label")).toBe("Papelera");
    // The dialog has the focus, and no number of Tabs (either way) takes it out.
    const inDialog = () => page.evaluate(() => document.querySelector('[role="dialog"]')!.contains(document.activeElement));
    expect(await inDialog()).toBe(true);
    for (const key of ["Tab", "Tab", "Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab"]) {
      await page.keyboard.press(key);
      expect(await inDialog(), key).toBe(true);
    }
    await page.keyboard.press("Escape");
    expect(await page.$('[role="dialog"]')).toBeNull();
    expect(await focused()).toBe("Más ▾");

    // Escape in the open menu closes only the menu; the focus stays on its button.
    await page.keyboard.press("ArrowDown");
    expect(await focused()).toBe("HistorialH");
    await page.keyboard.press("Escape");
    expect(await page.$('[role="menu"]')).toBeNull();
    expect(await focused()).toBe("Más ▾");

    // A dialog opened with the pointer gives the focus back to its button too.
    await page.click("text=+ Agente");
    expect(await inDialog()).toBe(true);
    await page.click('[role="dialog"] [aria-label="Cerrar"]');
    expect(await focused()).toBe("+ Agente");
  });
});
