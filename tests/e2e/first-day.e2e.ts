import { afterEach, describe, expect, it } from "vitest";
import { defaultEconomySettings } from "../../web/core/economy";
import type { Snapshot } from "../../web/core/events";
import { makeAgent, makeApproval, makeFloor } from "../../web/core/testFixtures";
import type { TestBackend } from "../backend/testBackend";
import { openLinkedPage, startPageBackend } from "./support/backend";
import { resizeViewport, saveScreenshot } from "./support/browser";
import { frames, waitForNode } from "./support/scene";

const now = () => new Date().toISOString();

const building = (): Snapshot => ({
  floors: [makeFloor({ id: "f1", name: "Tienda online", level: 1 }), makeFloor({ id: "f2", name: "App móvil", level: 2 })],
  agents: [
    makeAgent({ id: "a1", floorId: "f1", name: "Lucía", state: "waiting-approval", stateDetail: "esperando aprobación: npm test" }),
  ],
  messages: [],
  approvals: [makeApproval({ id: "p1", agentId: "a1", description: "esperando aprobación: npm test" })],
  setup: { done: true, baseDir: "/home/ana/dev", ownerName: "Ana", companyName: "Velkop Labs" },
  economy: { settings: defaultEconomySettings, balances: { f1: 1000, f2: 250 }, month: [] },
});

let backend: TestBackend | undefined;
afterEach(async () => {
  await backend?.close();
  backend = undefined;
});

describe("what stays put and what reads right", () => {
  it("keeps the agent's buttons in place while its state changes under the pointer", async () => {
    backend = await startPageBackend(building());
    const { page } = await openLinkedPage("/", { viewport: { width: 1440, height: 900 } });
    await page.click(".approvals-button");
    const panel = ".agent-panel";
    await page.waitForSelector(panel);
    await page.$eval(panel, (element) => Promise.all(element.getAnimations().map((animation) => animation.finished)));
    const boxes = () =>
      page.$$eval(`${panel} .agent-actions-row > *`, (all) =>
        all.map((control) => {
          const box = control.getBoundingClientRect();
          return `${control.textContent} ${Math.round(box.left)},${Math.round(box.top)} ${Math.round(box.width)}`;
        }),
      );
    const busy = await boxes();
    const edit = await page.$eval(`${panel} button:text-is("Editar")`, (button) => {
      const box = button.getBoundingClientRect();
      return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    });
    const start = backend.commands.length;

    // The agent goes idle between the press and the release.
    await page.mouse.move(edit.x, edit.y);
    await page.mouse.down();
    backend.push({ type: "agent.state", ts: now(), agentId: "a1", state: "idle" });
    await page.waitForSelector(`${panel} button:text-is("Detener"):disabled`);
    expect(await page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.textContent, edit)).toBe("Editar");
    await page.mouse.up();

    expect(await page.getAttribute('[role="dialog"]', "aria-label")).toBe("Editar agente");
    expect(backend.commands.slice(start)).toEqual([]);
    expect(await boxes()).toEqual(busy);
  });

  it("draws every danger button red with white text", async () => {
    backend = await startPageBackend(building());
    const { page } = await openLinkedPage("/", { viewport: { width: 1440, height: 900 } });
    await page.click('.camera-switch button:text-is("Piso")');
    await page.click("text=Piso ▾");
    await page.click("text=Archivar el piso");
    await page.waitForSelector(".btn-danger");
    await page.$eval('[role="dialog"]', (element) => Promise.all(element.getAnimations().map((animation) => animation.finished)));
    const looks = await page.$$eval(".btn-danger", (buttons) =>
      buttons.map((button) => {
        const style = getComputedStyle(button);
        return { label: button.textContent, background: style.backgroundColor, color: style.color };
      }),
    );
    expect(looks.length).toBeGreaterThan(0);
    for (const look of looks) expect(look).toMatchObject({ background: "rgb(226, 75, 74)", color: "rgb(255, 255, 255)" });
    await saveScreenshot(page, "archive-floor-danger");
  });

  it("keeps a dialog's place and size while its content changes: economy tabs, search results", async () => {
    backend = await startPageBackend(building());
    const { page } = await openLinkedPage("/", { viewport: { width: 1440, height: 900 } });
    const box = (selector: string) =>
      page.$eval(selector, (element) => {
        const r = element.getBoundingClientRect();
        return [Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)];
      });

    await page.keyboard.press("e");
    await page.waitForSelector('[role="dialog"][data-kind="economy"]');
    await page.$eval('[role="dialog"]', (element) => Promise.all(element.getAnimations().map((animation) => animation.finished)));
    const sizes: number[][] = [];
    for (const tab of ["Nómina", "Balance", "Movimientos", "Ajustes", "Nómina"]) {
      await page.click(`.economy-tabs button:text-is("${tab}")`);
      await page.waitForTimeout(150);
      sizes.push(await box('[role="dialog"]'));
    }
    expect(new Set(sizes.map((size) => size.join(","))).size).toBe(1);
    await saveScreenshot(page, "economy-same-size");
    await page.keyboard.press("Escape");

    await page.keyboard.press("Control+k");
    await page.waitForSelector(".search-field");
    // Measured once the box has finished coming in.
    await page.$eval('[role="dialog"]', (element) => Promise.all(element.getAnimations().map((animation) => animation.finished)));
    const field = await box(".search-field");
    const dialog = await box('[role="dialog"]');
    for (const text of ["Lu", "zzzz-nada", "", "Tienda"]) {
      await page.fill(".search-field", text);
      await page.waitForTimeout(150);
      expect(await box(".search-field"), text).toEqual(field);
      const [left, top, width, height] = await box('[role="dialog"]');
      expect([left, top, width], text).toEqual(dialog.slice(0, 3));
      expect(height, text).toBeGreaterThanOrEqual(dialog[3]);
    }
  });

  it("orbits only within the building's open side, comes back to the corner view with Corte and refits after a resize", async () => {
    backend = await startPageBackend(building());
    const { page } = await openLinkedPage("/?fps", { viewport: { width: 1440, height: 900 } });
    await waitForNode(page, "elevator");
    const camera = () =>
      page.evaluate(() => {
        const { camera: cam } = (window as unknown as { __niralScene: { camera: { position: { x: number; z: number }; zoom: number } } })
          .__niralScene;
        return { azimuth: (Math.atan2(cam.position.x, cam.position.z) * 180) / Math.PI, zoom: cam.zoom };
      });
    const settle = async () => {
      // Damping and glides run out within a second.
      await page.waitForTimeout(1200);
      await frames(page, 5);
    };
    const canvas = await page.$eval("canvas", (c) => {
      const r = c.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    const drag = async (dx: number) => {
      await page.mouse.move(canvas.x, canvas.y);
      await page.mouse.down();
      for (let step = 1; step <= 10; step++) await page.mouse.move(canvas.x + (dx * step) / 10, canvas.y);
      await page.mouse.up();
      await settle();
    };
    await settle();
    expect((await camera()).azimuth, "at the start").toBeCloseTo(45, 0);
    // 900 px of drag turn the camera a whole round: 200 px is 80°.
    for (const dx of [200, 200, -200, -200, -200]) {
      await drag(dx);
      const { azimuth } = await camera();
      expect(azimuth, `after a drag of ${dx}`).toBeGreaterThanOrEqual(-0.5);
      expect(azimuth, `after a drag of ${dx}`).toBeLessThanOrEqual(90.5);
    }
    expect(Math.abs((await camera()).azimuth - 45)).toBeGreaterThan(20);

    // Corte while the cut view is shown still turns back to the corner view.
    await page.click('.camera-switch button:text-is("Corte")');
    await settle();
    expect((await camera()).azimuth, "Corte pressed in the cut view").toBeCloseTo(45, 0);
    await drag(200);
    expect(Math.abs((await camera()).azimuth - 45)).toBeGreaterThan(20);

    await page.click('.camera-switch button:text-is("Piso")');
    await settle();
    await page.click('.camera-switch button:text-is("Corte")');
    await settle();
    expect((await camera()).azimuth, "back in the cut view").toBeCloseTo(45, 0);

    // Two floors, the lobby and the roof plate: the cut view's fit for the new size.
    await resizeViewport(page, { width: 900, height: 700 });
    await settle();
    const size = await page.$eval("canvas", (c) => [c.clientWidth, c.clientHeight]);
    const fit = Math.min(size[0] / 17, size[1] / (3 * 4 * 0.99 + 14 * 0.16 + 2));
    expect((await camera()).zoom).toBeCloseTo(fit, 1);
    await saveScreenshot(page, "cut-view-after-resize");
  });
});
