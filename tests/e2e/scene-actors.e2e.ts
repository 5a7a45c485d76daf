import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openPage } from "./support/browser";
import { actorState, runFrames, sampleWhileRunning, waitForNode } from "./support/scene";
import { onWalkway } from "./support/walkways";

// One storey of the seed building with the page clock faked: time moves only
// when a test runs it, so walks and badge lifetimes are exact.

async function openStorey() {
  const opened = await openPage("?stage=floor&floor=floor-velkop&fps", { site: "harness", fakeClock: true, viewport: { width: 640, height: 400 } });
  await opened.page.waitForFunction(() => Boolean((window as unknown as { harness?: unknown }).harness));
  await opened.page.evaluate(() => window.harness.seed());
  // The canvas is measured on a timer before it draws: time has to move first.
  await opened.page.clock.runFor(200);
  await waitForNode(opened.page, "agent:agent-developer");
  await runFrames(opened.page, 3);
  return opened;
}

async function apply(page: Page, event: Record<string, unknown>) {
  await page.evaluate((e) => window.harness.apply({ ts: new Date().toISOString(), ...e } as never), event);
}

async function badgeOf(page: Page, agentId: string): Promise<{ kind: string; text: string } | null> {
  return page.evaluate((id) => {
    const element = document.querySelector<HTMLElement>(`.status-badge[data-owner="${id}"]`);
    return element ? { kind: element.dataset.badge ?? "", text: element.textContent ?? "" } : null;
  }, agentId);
}

describe("an agent figure on its storey", () => {
  it("steps to its stand spot with the '?' chip when it asks for approval, and sits down to type again", async () => {
    const { page, errors } = await openStorey();
    await apply(page, { type: "agent.state", agentId: "agent-developer", state: "working" });
    await page.clock.runFor(300);
    expect(await actorState(page, "agent-developer")).toMatchObject({ mode: "seat", pose: "sitting-typing" });

    await apply(page, { type: "agent.approval.requested", approvalId: "p1", agentId: "agent-developer", description: "npm test" });
    await page.clock.runFor(1500);
    const standing = await actorState(page, "agent-developer");
    expect(standing).toMatchObject({ mode: "stand", pose: "standing" });
    expect(standing.x).toBeCloseTo(-0.4, 5);
    expect(standing.z).toBeCloseTo(-2.3, 5);
    expect(standing.heading).toBeCloseTo(Math.PI / 4, 1);
    expect(await badgeOf(page, "agent-developer")).toEqual({ kind: "approval", text: "?" });

    await apply(page, { type: "agent.state", agentId: "agent-developer", state: "working" });
    await page.clock.runFor(1500);
    expect(await actorState(page, "agent-developer")).toMatchObject({ mode: "seat", pose: "sitting-typing", x: -1.2, z: -2.4 });
    expect(await badgeOf(page, "agent-developer")).toBeNull();
    expect(errors).toEqual([]);
  });

  it("walks to the coffee point after 20 s of idleness along the aisle and lanes only", async () => {
    const { page } = await openStorey();
    for (const agentId of ["agent-manager", "agent-developer", "agent-finance"]) {
      await apply(page, { type: "agent.state", agentId, state: "working" });
    }
    await page.clock.runFor(100);
    await page.clock.fastForward(19_000);
    await page.clock.runFor(500);
    expect(await actorState(page, "agent-designer")).toMatchObject({ mode: "seat", x: 1.2, z: -2.4 });
    await page.clock.fastForward(1_000);
    const trip = await sampleWhileRunning(page, 6_600, 200, () => actorState(page, "agent-designer"));
    const arrived = trip[trip.length - 1];
    expect(arrived).toMatchObject({ mode: "coffee", pose: "standing" });
    expect(arrived.x).toBeCloseTo(4.4, 5);
    expect(arrived.z).toBeCloseTo(-1.75, 5);
    expect(trip.some((sample) => sample.pose === "walking")).toBe(true);
    expect(trip.filter((sample) => !onWalkway(sample))).toEqual([]);
    // The busy colleagues stayed in their chairs.
    expect(await actorState(page, "agent-manager")).toMatchObject({ mode: "seat", pose: "sitting-typing" });
  });

  it("shows one badge by priority, tool icons and bubbles only while fresh, and 'Zz' over everything while paused", async () => {
    const { page } = await openStorey();
    const id = "agent-developer";
    const tools: [string, string][] = [
      ["read", "📄"],
      ["write", "✏️"],
      ["bash", ">_"],
      ["web", "🌐"],
      ["done", "✓"],
      ["grep", "⚙"],
    ];
    for (const [tool, icon] of tools) {
      await apply(page, { type: "agent.tool", agentId: id, tool, summary: `${tool} algo` });
      await page.clock.runFor(100);
      expect(await badgeOf(page, id), tool).toEqual({ kind: "tool", text: icon });
    }
    await page.clock.runFor(1500);
    expect(await badgeOf(page, id)).toBeNull();

    // A second tool use 1 s after the first keeps the badge until 1.5 s after the second.
    await apply(page, { type: "agent.tool", agentId: id, tool: "read", summary: "a" });
    await page.clock.runFor(1000);
    await apply(page, { type: "agent.tool", agentId: id, tool: "write", summary: "b" });
    await page.clock.runFor(1000);
    expect(await badgeOf(page, id)).toEqual({ kind: "tool", text: "✏️" });
    await page.clock.runFor(600);
    expect(await badgeOf(page, id)).toBeNull();

    await apply(page, { type: "agent.message", agentId: id, role: "agent", text: "Listo, subí el cambio." });
    await page.clock.runFor(100);
    expect(await badgeOf(page, id)).toEqual({ kind: "bubble", text: "Listo, subí el cambio." });
    await apply(page, { type: "agent.message", agentId: id, role: "user", text: "gracias" });
    await page.clock.runFor(3000);
    expect(await badgeOf(page, id)).toBeNull();

    const states: [Record<string, unknown>, { kind: string; text: string } | null][] = [
      [{ type: "agent.state", agentId: id, state: "thinking" }, { kind: "thinking", text: "…" }],
      [{ type: "agent.state", agentId: id, state: "error" }, { kind: "error", text: "!" }],
      [{ type: "agent.approval.requested", approvalId: "p2", agentId: id, description: "rm -rf build" }, { kind: "approval", text: "?" }],
      [{ type: "agent.paused", agentId: id }, { kind: "paused", text: "Zz" }],
      [{ type: "agent.tool", agentId: id, tool: "bash", summary: "ls" }, { kind: "paused", text: "Zz" }],
      [{ type: "agent.message", agentId: id, role: "agent", text: "hola" }, { kind: "paused", text: "Zz" }],
      // Back at work, what is still fresh shows again: the tool first, then the bubble.
      [{ type: "agent.resumed", agentId: id }, { kind: "tool", text: ">_" }],
      [{ type: "agent.state", agentId: id, state: "working" }, { kind: "tool", text: ">_" }],
    ];
    for (const [event, badge] of states) {
      await apply(page, event);
      await page.clock.runFor(100);
      expect(await badgeOf(page, id), JSON.stringify(event)).toEqual(badge);
    }
    await page.clock.runFor(1400);
    expect(await badgeOf(page, id)).toEqual({ kind: "bubble", text: "hola" });
    await page.clock.runFor(1600);
    expect(await badgeOf(page, id)).toBeNull();

    // A tool use that happened before the figure was added never shows: a new figure starts fresh.
    await apply(page, { type: "agent.tool", agentId: "agent-manager", tool: "read", summary: "x" });
    const manager = await page.evaluate(() => window.harness.store.getState().agents["agent-manager"]);
    await apply(page, { type: "agent.moved", agentId: "agent-manager", floorId: "floor-lomar", deskIndex: 5 });
    await page.clock.runFor(100);
    expect(await badgeOf(page, "agent-manager")).toBeNull();
    await apply(page, { type: "agent.moved", agentId: "agent-manager", floorId: manager.floorId, deskIndex: 0 });
    await page.clock.runFor(100);
    await waitForNode(page, "agent:agent-manager");
    expect(await badgeOf(page, "agent-manager")).toBeNull();
  });
});
