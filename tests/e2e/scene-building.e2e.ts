import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openPage, resizeViewport, saveScreenshot } from "./support/browser";
import { actorState, runFrames, sampleWhileRunning, screenPoint, waitForNode } from "./support/scene";
import { onWalkway } from "./support/walkways";
import { builtInRoles } from "../../web/core/roles";

async function openBuilding(options: { fakeClock?: boolean; viewport?: { width: number; height: number } } = {}) {
  const opened = await openPage("?stage=building&fps", { site: "harness", fakeClock: options.fakeClock ?? true, viewport: options.viewport ?? { width: 800, height: 560 } });
  await opened.page.waitForFunction(() => Boolean((window as unknown as { harness?: unknown }).harness));
  await opened.page.evaluate(() => window.harness.seed());
  // With the fake clock, the first frames wait for time to move.
  if (options.fakeClock ?? true) await opened.page.clock.runFor(200);
  await waitForNode(opened.page, "agent:agent-developer");
  if (options.fakeClock ?? true) await runFrames(opened.page, 3);
  return opened;
}

async function apply(page: Page, event: Record<string, unknown>) {
  await page.evaluate((e) => window.harness.apply({ ts: new Date().toISOString(), ...e } as never), event);
}

async function view(page: Page) {
  return page.evaluate(() => {
    type Node = { name: string; visible: boolean; position: { y: number }; getObjectByName(n: string): Node | undefined; getWorldDirection(v: unknown): { y: number }; };
    const { scene, camera } = (window as unknown as { __niralScene: { scene: Node; camera: Node & { zoom: number; position: { clone(): unknown } } } }).__niralScene;
    const direction = camera.getWorldDirection(camera.position.clone());
    const state = window.harness.store.getState();
    const shown = (name: string) => scene.getObjectByName(name)?.visible ?? false;
    return {
      elevation: (-Math.asin(direction.y) * 180) / Math.PI,
      zoom: camera.zoom,
      cameraMode: state.cameraMode,
      selectedFloorId: state.selectedFloorId,
      storeys: { lobby: shown("lobby"), velkop: shown("floor:floor-velkop"), lomar: shown("floor:floor-lomar"), quesca: shown("floor:floor-quesca"), roof: shown("roof") },
    };
  });
}

async function cabinHeight(page: Page): Promise<number> {
  return page.evaluate(() => {
    type Node = { position: { y: number }; parent: Node | null; getObjectByName(n: string): Node | undefined };
    const { scene } = (window as unknown as { __niralScene: { scene: Node } }).__niralScene;
    const cabin = scene.getObjectByName("cabin")!;
    return cabin.position.y + cabin.parent!.position.y;
  });
}

describe("the building", () => {
  it("brings a moved agent out of the elevator on its new floor and walks it to its chair while the cabin travels", async () => {
    const { page, errors } = await openBuilding();
    expect(await cabinHeight(page)).toBe(0);
    await apply(page, { type: "agent.moved", agentId: "agent-finance", floorId: "floor-lomar", deskIndex: 3 });
    await page.clock.runFor(50);
    const start = await actorState(page, "agent-finance");
    expect(start.storey).toBe("floor-lomar");
    expect(Math.hypot(start.x + 5.1, start.z + 2)).toBeLessThan(0.1);
    expect(await page.evaluate(() => Object.keys(window.harness.store.getState().arriving))).toEqual(["agent-finance"]);

    const samples = await sampleWhileRunning(page, 6_000, 250, async () => ({ actor: await actorState(page, "agent-finance"), cabin: await cabinHeight(page) }));
    const cabins = samples.map((sample) => sample.cabin);
    expect(cabins.every((y, i) => i === 0 || y >= cabins[i - 1])).toBe(true);
    expect(cabins[0]).toBeGreaterThan(0);
    expect(cabins[cabins.length - 1]).toBe(6);
    expect(samples.filter((sample) => !onWalkway(sample.actor)).map((sample) => sample.actor)).toEqual([]);
    const parked = samples[samples.length - 1].actor;
    expect(parked).toMatchObject({ mode: "seat", storey: "floor-lomar" });
    expect(parked.x).toBeCloseTo(-3.6, 5);
    expect(parked.z).toBeCloseTo(0.6, 5);
    expect(await page.evaluate(() => window.harness.store.getState().arriving)).toEqual({});
    expect(await page.evaluate(() => Boolean((window as unknown as { __niralScene: { scene: { getObjectByName(n: string): { getObjectByName(n: string): unknown } } } }).__niralScene.scene.getObjectByName("floor:floor-velkop").getObjectByName("agent:agent-finance")))).toBe(false);
    expect(errors).toEqual([]);
  });

  it("shows a name label and a ring on hover, and selects the agent on click; a click on empty space drops it", async () => {
    const { page } = await openBuilding();
    const figure = await screenPoint(page, "agent:agent-developer", { y: 0.9 });
    await page.mouse.move(figure.x, figure.y);
    await page.clock.runFor(100);
    expect(await page.evaluate(() => document.body.style.cursor)).toBe("pointer");
    expect(await page.textContent('.figure-label[data-owner="agent-developer"]')).toBe("💻 Beto · Desarrollo");
    expect(await page.evaluate(() => Boolean((window as never as { __niralScene: { scene: { getObjectByName(n: string): { getObjectByName(n: string): unknown } } } }).__niralScene.scene.getObjectByName("agent:agent-developer").getObjectByName("selection-ring")))).toBe(true);

    await page.mouse.click(figure.x, figure.y);
    await page.clock.runFor(100);
    let state = await page.evaluate(() => {
      const { selectedAgentId, selectedFloorId } = window.harness.store.getState();
      return { selectedAgentId, selectedFloorId };
    });
    // The figure's click is its own: the storey behind it does not take it.
    expect(state).toEqual({ selectedAgentId: "agent-developer", selectedFloorId: "floor-velkop" });

    await page.mouse.move(5, 5);
    await page.clock.runFor(100);
    expect(await page.evaluate(() => document.body.style.cursor)).toBe("");
    expect(await page.getAttribute('.figure-label[data-owner="agent-developer"]', "class")).toContain("selected");
    // The label of the shown agent follows a change of its role.
    await page.evaluate((role) => window.harness.apply({ type: "role.updated", ts: new Date().toISOString(), role }), {
      ...builtInRoles.developer,
      label: "Ingeniería",
      icon: "🦄",
    });
    await page.clock.runFor(100);
    expect(await page.textContent('.figure-label[data-owner="agent-developer"]')).toBe("🦄 Beto · Ingeniería");

    await page.mouse.click(5, 5);
    await page.clock.runFor(100);
    state = await page.evaluate(() => {
      const { selectedAgentId, selectedFloorId } = window.harness.store.getState();
      return { selectedAgentId, selectedFloorId };
    });
    expect(state).toEqual({ selectedAgentId: null, selectedFloorId: "floor-velkop" });
    expect(await page.$('.figure-label[data-owner="agent-developer"]')).toBeNull();
  });

  it("enters a floor on double click with the camera gliding to it, and returns to the cut view", async () => {
    const { page } = await openBuilding();
    await page.clock.runFor(100);
    const cut = await view(page);
    expect(cut.elevation).toBeCloseTo(9, 3);
    expect(cut.zoom).toBeCloseTo(Math.min(800 / 17, 560 / (3 * 5 * 0.99 + 14 * 0.16 + 2)), 3);

    const front = await screenPoint(page, "floor:floor-lomar", { x: 2, z: 3 });
    await page.mouse.dblclick(front.x, front.y);
    await page.clock.runFor(50);
    const entering = await view(page);
    expect(entering).toMatchObject({ cameraMode: "floor", selectedFloorId: "floor-lomar" });
    expect(entering.storeys).toEqual({ lobby: false, velkop: false, lomar: true, quesca: false, roof: false });
    await page.clock.runFor(250);
    const midway = await view(page);
    expect(midway.elevation).toBeGreaterThan(12);
    expect(midway.elevation).toBeLessThan(34.5);
    await page.clock.runFor(500);
    const entered = await view(page);
    expect(entered.elevation).toBeCloseTo(35, 3);
    expect(entered.zoom).toBeCloseTo(Math.min(800 / 15, 560 / 10), 3);

    // What Escape and "Corte" do.
    await page.evaluate(() => window.harness.store.getState().setCameraMode("cut"));
    await page.clock.runFor(100);
    const leaving = await view(page);
    expect(leaving.storeys).toEqual({ lobby: true, velkop: true, lomar: true, quesca: true, roof: true });
    expect(leaving.elevation).toBeGreaterThan(9.5);
    await page.clock.runFor(600);
    expect((await view(page)).elevation).toBeCloseTo(9, 3);
  });

  it("sizes its drawing and its camera's view to the window as the window changes size", async () => {
    const { page } = await openBuilding();
    const fitted = () =>
      page.evaluate(() => {
        type Frustum = { left: number; right: number; top: number; bottom: number };
        const canvas = document.querySelector("canvas")!;
        const { camera } = (window as unknown as { __niralScene: { camera: Frustum } }).__niralScene;
        return { drawing: [canvas.width, canvas.height], view: [camera.right - camera.left, camera.top - camera.bottom] };
      });
    expect(await fitted()).toEqual({ drawing: [800, 560], view: [800, 560] });

    await resizeViewport(page, { width: 640, height: 900 });
    // The view learns its new size from a resize observer, at the page's next rendering update,
    // which a loaded machine may hold back past any fixed wait.
    await expect.poll(() => page.evaluate(() => document.querySelector("canvas")!.width), { timeout: 10_000 }).toBe(640);
    await page.clock.runFor(100);
    expect(await fitted()).toEqual({ drawing: [640, 900], view: [640, 900] });
  });

  it("places visitors on their floor or in the lobby, and selects one on click", async () => {
    const { page } = await openBuilding();
    const seen = (id: string, floorId?: string) => ({
      type: "visitor.seen",
      visitor: { id, cwd: `C:\\dev\\${id}`, floorId, lastEvent: "PreToolUse", lastSeen: new Date().toISOString() },
      tool: { tool: "read", summary: "lee" },
    });
    await apply(page, seen("v-b", "floor-lomar"));
    await apply(page, seen("v-a", "floor-lomar"));
    await apply(page, seen("v-c", "no-such-floor"));
    await page.clock.runFor(100);
    // A figure never shows a tool use it was added with; the next one shows.
    expect(await page.$('.status-badge[data-owner="v-a"]')).toBeNull();
    await apply(page, seen("v-a", "floor-lomar"));
    await page.clock.runFor(100);
    const places = await page.evaluate(() => {
      type Node = { name: string; position: { x: number; z: number }; parent: Node | null; getObjectByName(n: string): Node | undefined };
      const { scene } = (window as unknown as { __niralScene: { scene: Node } }).__niralScene;
      return ["v-a", "v-b", "v-c"].map((id) => {
        const node = scene.getObjectByName(`visitor:${id}`)!;
        let storey = node.parent;
        while (storey && !/^(floor:|lobby)/.test(storey.name)) storey = storey.parent;
        return { id, storey: storey?.name, x: node.position.x, z: node.position.z };
      });
    });
    expect(places).toEqual([
      { id: "v-a", storey: "floor:floor-lomar", x: 3.3, z: 2.7 },
      { id: "v-b", storey: "floor:floor-lomar", x: 4.4, z: 2.7 },
      { id: "v-c", storey: "lobby", x: 3.3, z: 2.7 },
    ]);
    expect(await page.textContent('.status-badge[data-owner="v-a"]')).toBe("📄");
    const ghost = await screenPoint(page, "visitor:v-a", { y: 0.9 });
    await page.mouse.click(ghost.x, ghost.y);
    await page.clock.runFor(100);
    expect(await page.evaluate(() => window.harness.store.getState().selectedVisitorId)).toBe("v-a");
    expect(await page.textContent('.figure-label[data-owner="v-a"]')).toBe("visitante · v-a");
  });
});

describe("screenshots of the seed building", () => {
  it("cut view and floor view: an animated building with people at desks", async () => {
    const { page, errors } = await openBuilding({ fakeClock: false, viewport: { width: 1440, height: 900 } });
    for (const agentId of ["agent-developer", "agent-lomar-dev", "agent-quesca-manager"]) {
      await apply(page, { type: "agent.state", agentId, state: "working" });
    }
    await apply(page, { type: "agent.state", agentId: "agent-designer", state: "thinking" });
    await apply(page, { type: "agent.approval.requested", approvalId: "p1", agentId: "agent-lomar-support", description: "npm test" });
    await apply(page, { type: "agent.paused", agentId: "agent-quesca-finance" });
    await page.waitForTimeout(2500);
    await saveScreenshot(page, "building-cut-view");
    await page.evaluate(() => window.harness.store.getState().enterFloor("floor-velkop"));
    await page.waitForTimeout(2000);
    await saveScreenshot(page, "building-floor-view");
    expect(await view(page)).toMatchObject({ cameraMode: "floor", storeys: { velkop: true, lomar: false } });
    expect(errors).toEqual([]);
  });
});
