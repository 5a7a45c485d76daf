import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { restingPace } from "../../web/scene/restingPace";
import { openPage } from "./support/browser";
import { actorState, runFrames, waitForNode } from "./support/scene";

// The building's view drawn on demand, with the page clock faked so that
// time moves only when a test runs it.

async function openBuilding(seed: boolean) {
  const opened = await openPage("?stage=building&fps", { site: "harness", fakeClock: true, viewport: { width: 800, height: 560 } });
  await opened.page.waitForFunction(() => Boolean((window as unknown as { harness?: unknown }).harness));
  if (seed) await opened.page.evaluate(() => window.harness.seed());
  await opened.page.clock.runFor(200);
  if (seed) {
    await waitForNode(opened.page, "agent:agent-developer");
    await runFrames(opened.page, 3);
  } else {
    await waitForNode(opened.page, "building");
    await opened.page.clock.runFor(500);
  }
  return opened;
}

/** Frames the renderer has drawn so far (each storey is a pass of its own, so a frame counts several). */
function drawn(page: Page): Promise<number> {
  return page.evaluate(() => (window as unknown as { __niralScene: { gl: { info: { render: { frame: number } } } } }).__niralScene.gl.info.render.frame);
}

async function setDialog(page: Page, open: boolean) {
  await page.evaluate((kind) => window.harness.store.getState().openDialog(kind ? { kind } : null), open ? ("tasks" as const) : null);
}

describe("the building drawn only when it has to be", () => {
  it("draws no frame while a dialog is open, though its figures move, and draws again once it closes", async () => {
    const { page, errors } = await openBuilding(true);
    const before = await drawn(page);
    // Figures at rest are drawn once in each resting frame time.
    await page.clock.runFor(restingPace.idleFarFrameMs + 200);
    expect(await drawn(page)).toBeGreaterThan(before);

    await setDialog(page, true);
    const held = await drawn(page);
    await page.clock.runFor(3000);
    expect(await drawn(page)).toBe(held);

    await setDialog(page, false);
    await page.clock.runFor(100);
    expect(await drawn(page)).toBeGreaterThan(held);
    expect(errors).toEqual([]);
  });

  it("has a figure that was sent walking behind a dialog where it would have been once the dialog closes", async () => {
    const { page } = await openBuilding(true);
    await page.evaluate(() =>
      window.harness.apply({ ts: new Date().toISOString(), type: "agent.approval.requested", approvalId: "p1", agentId: "agent-developer", description: "npm test" }),
    );
    await setDialog(page, true);
    await page.clock.runFor(3000);
    // Nothing was drawn, so nothing moved.
    expect(await actorState(page, "agent-developer")).toMatchObject({ mode: "seat", x: -1.2, z: -2.4 });

    await setDialog(page, false);
    await runFrames(page, 1);
    const caughtUp = await actorState(page, "agent-developer");
    expect(caughtUp).toMatchObject({ mode: "stand", pose: "standing" });
    expect(caughtUp.x).toBeCloseTo(-0.4, 5);
    expect(caughtUp.z).toBeCloseTo(-2.3, 5);
  });

  it("draws nothing while nothing in view moves, and draws when the building changes", async () => {
    const { page } = await openBuilding(false);
    const still = await drawn(page);
    expect(still).toBeGreaterThan(0);
    await page.clock.runFor(2000);
    expect(await drawn(page)).toBe(still);

    await page.evaluate(() => window.harness.seed());
    await page.clock.runFor(100);
    expect(await drawn(page)).toBeGreaterThan(still);
  });
});
