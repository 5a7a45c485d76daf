import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { AgentState } from "../../web/core/records";
import { openPage } from "./support/browser";
import { actorState, runFrames, waitForNode } from "./support/scene";

// A building at rest draws seldom, with the page clock faked so that time
// moves only when a test runs it. The seed building in the cut view at this
// size shows its figures in their coarse cut, drawn at rest once a second.

const agentIds = [
  "agent-manager",
  "agent-developer",
  "agent-designer",
  "agent-finance",
  "agent-lomar-dev",
  "agent-lomar-support",
  "agent-lomar-content",
  "agent-quesca-content",
  "agent-quesca-manager",
  "agent-quesca-finance",
];

async function setState(page: Page, agentId: string, state: AgentState) {
  await page.evaluate(([id, to]) => window.harness.apply({ type: "agent.state", ts: new Date().toISOString(), agentId: id, state: to as AgentState }), [agentId, state]);
}

/** The seed building with everyone typing at their desks, left alone until only idle motion moves. */
async function openResting() {
  const opened = await openPage("?stage=building&fps", { site: "harness", fakeClock: true, viewport: { width: 800, height: 560 } });
  const { page } = opened;
  await page.waitForFunction(() => Boolean((window as unknown as { harness?: unknown }).harness));
  await page.evaluate(() => window.harness.seed());
  await page.clock.runFor(200);
  await waitForNode(page, "agent:agent-developer");
  await runFrames(page, 3);
  for (const id of agentIds) await setState(page, id, "working");
  await page.clock.runFor(3000);
  return opened;
}

type View = { __niralScene: { gl: { info: { render: { frame: number } }; shadowMap: { render(...args: unknown[]): void; needsUpdate: boolean } }; scene: { getObjectByName(name: string): unknown } } };

/** Frames the renderer has drawn so far. */
function drawn(page: Page): Promise<number> {
  return page.evaluate(() => (window as unknown as View).__niralScene.gl.info.render.frame);
}

/** Frames drawn while the clock runs for `ms`. */
async function framesDuring(page: Page, ms: number): Promise<number> {
  const before = await drawn(page);
  await page.clock.runFor(ms);
  return (await drawn(page)) - before;
}

/** The bend of a figure's left elbow as last drawn. */
function elbow(page: Page, agentId: string): Promise<number> {
  return page.evaluate((id) => {
    type Node = { name: string; children: Node[]; skeleton?: { bones: { name?: string; rotation: { x: number } }[] } };
    const root = (window as unknown as View).__niralScene.scene.getObjectByName(`agent:${id}`) as Node | undefined;
    const find = (node: Node): Node | undefined => (node.name === "figure" ? node : node.children.map(find).find(Boolean));
    const figure = root && find(root);
    if (!figure?.skeleton) throw new Error(`no figure for ${id}`);
    // Bones in skinning order: root, spine, neck, left shoulder, left elbow, …
    return figure.skeleton.bones[4]!.rotation.x;
  }, agentId);
}

/** Counts from now on the frames whose passes drew the sun's shadow maps again. */
async function countShadowDraws(page: Page): Promise<() => Promise<number>> {
  await page.evaluate(() => {
    const shadowMap = (window as unknown as View).__niralScene.gl.shadowMap;
    const counts = { frames: 0, lastFrame: -1 };
    const render = shadowMap.render.bind(shadowMap);
    shadowMap.render = (...args: unknown[]) => {
      const frame = (window as unknown as View).__niralScene.gl.info.render.frame;
      if (shadowMap.needsUpdate && frame !== counts.lastFrame) {
        counts.frames += 1;
        counts.lastFrame = frame;
      }
      render(...args);
    };
    (window as unknown as { shadowDraws: typeof counts }).shadowDraws = counts;
  });
  return () => page.evaluate(() => (window as unknown as { shadowDraws: { frames: number } }).shadowDraws.frames);
}

describe("a building at rest", () => {
  it("draws a few frames a second instead of every one, and the typing arms still move in them", async () => {
    const { page, errors } = await openResting();
    const armBefore = await elbow(page, "agent-developer");
    const frames = await framesDuring(page, 4000);
    // Every animation frame would be 250; at rest one a second.
    expect(frames).toBeGreaterThanOrEqual(3);
    expect(frames).toBeLessThanOrEqual(5);
    expect(await elbow(page, "agent-developer")).not.toBeCloseTo(armBefore, 4);
    expect(errors).toEqual([]);
  });

  it("draws every frame at once when the user moves the pointer, and rests again a while after the last move", async () => {
    const { page } = await openResting();
    await page.mouse.move(400, 300);
    expect(await framesDuring(page, 500)).toBeGreaterThanOrEqual(25);
    await page.mouse.move(420, 310);
    expect(await framesDuring(page, 1500)).toBeGreaterThanOrEqual(75);
    await page.clock.runFor(1000);
    expect(await framesDuring(page, 4000)).toBeLessThanOrEqual(5);
  });

  it("draws every frame while the camera glides to a floor", async () => {
    const { page } = await openResting();
    await page.evaluate(() => window.harness.store.getState().enterFloor("floor-lomar"));
    expect(await framesDuring(page, 600)).toBeGreaterThanOrEqual(30);
  });

  it("draws its idle frames with the shadows it has, and draws them again for a walk", async () => {
    const { page } = await openResting();
    const shadowDraws = await countShadowDraws(page);
    expect(await framesDuring(page, 4000)).toBeGreaterThanOrEqual(3);
    expect(await shadowDraws()).toBe(0);

    await page.evaluate(() =>
      window.harness.apply({ ts: new Date().toISOString(), type: "agent.approval.requested", approvalId: "p1", agentId: "agent-developer", description: "npm test" }),
    );
    // Something happened: the figure stands up and steps aside at every frame, its shadow with it.
    const frames = await framesDuring(page, 400);
    expect(frames).toBeGreaterThanOrEqual(20);
    expect(await shadowDraws()).toBeGreaterThanOrEqual(frames - 1);
    expect(await actorState(page, "agent-developer")).toMatchObject({ mode: "moving" });
  });

  it("draws a figure's own walk to the coffee table five times a second in the cut view", async () => {
    const { page } = await openResting();
    await setState(page, "agent-developer", "idle");
    // After 20 s of idleness the figure goes for coffee on its own.
    await page.clock.runFor(20_500);
    expect(await actorState(page, "agent-developer")).toMatchObject({ mode: "moving", pose: "walking" });
    const frames = await framesDuring(page, 2000);
    expect(frames).toBeGreaterThanOrEqual(8);
    expect(frames).toBeLessThanOrEqual(11);
    expect(await actorState(page, "agent-developer")).toMatchObject({ mode: "moving" });
  });
});
