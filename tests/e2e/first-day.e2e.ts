import { afterEach, describe, expect, it } from "vitest";
import type { Snapshot } from "../../web/core/events";
import { makeAgent, makeApproval, makeFloor } from "../../web/core/testFixtures";
import type { TestBackend } from "../backend/testBackend";
import { openLinkedPage, startPageBackend } from "./support/backend";
import { saveScreenshot } from "./support/browser";

const now = () => new Date().toISOString();

const building = (): Snapshot => ({
  floors: [makeFloor({ id: "f1", name: "Tienda online", level: 1 }), makeFloor({ id: "f2", name: "App móvil", level: 2 })],
  agents: [
    makeAgent({ id: "a1", floorId: "f1", name: "Lucía", state: "waiting-approval", stateDetail: "esperando aprobación: npm test" }),
  ],
  messages: [],
  approvals: [makeApproval({ id: "p1", agentId: "a1", description: "esperando aprobación: npm test" })],
  setup: { done: true, baseDir: "/home/ana/dev", ownerName: "Ana", companyName: "Velkop Labs" },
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
});
