import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openPage, saveScreenshot } from "./support/browser";
import { pngDataUrl } from "./support/images";
import { frames, gpuMemory, waitForNode } from "./support/scene";

interface StoreyReport {
  signs: string[];
  /** Where each sign hangs along the wall, in the order of `signs`. */
  signX: number[];
  desks: number[];
  litDesks: number[];
  agents: string[];
  logo: { width: number; height: number; backing: { width: number; height: number } } | null;
  /** The colours of the storey's materials, as lower-case hex digits. */
  colors: string[];
}

/** What a storey shows, read from the scene graph. */
async function describeStorey(page: Page, floorId: string): Promise<StoreyReport> {
  return page.evaluate((id) => {
    type Node = {
      name: string;
      children: Node[];
      parent: Node | null;
      position: { x: number };
      scale: { x: number; y: number };
      userData: Record<string, unknown>;
      material?: { color?: { getHexString(): string } };
      traverse(f: (n: Node) => void): void;
      getObjectByName(n: string): Node | undefined;
    };
    const { scene } = (window as unknown as { __niralScene: { scene: Node } }).__niralScene;
    const storey = scene.getObjectByName(`floor:${id}`);
    if (!storey) throw new Error(`no storey ${id}`);
    const report: StoreyReport = { signs: [], signX: [], desks: [], litDesks: [], agents: [], logo: null, colors: [] };
    storey.traverse((node) => {
      const color = node.material?.color?.getHexString();
      if (color !== undefined && !report.colors.includes(color)) report.colors.push(color);
      const desk = /^desk:(\d)$/.exec(node.name);
      if (desk) {
        report.desks.push(Number(desk[1]));
        if (node.getObjectByName("screen-on")) report.litDesks.push(Number(desk[1]));
      }
      if (node.name.startsWith("agent:")) report.agents.push(node.name.slice(6));
      if (node.name === "sign" && typeof node.userData.text === "string") {
        report.signs.push(node.userData.text);
        report.signX.push(node.parent?.position.x ?? 0);
      }
      if (node.name === "logo") {
        const [backing, picture] = node.children;
        report.logo = { width: picture.scale.x, height: picture.scale.y, backing: { width: backing.scale.x, height: backing.scale.y } };
      }
    });
    return report;
  }, floorId);
}

async function openSeedFloor(floorId = "floor-velkop") {
  const opened = await openPage(`?stage=floor&floor=${floorId}&fps`, { site: "harness" });
  await opened.page.waitForFunction(() => Boolean((window as unknown as { harness?: unknown }).harness));
  await opened.page.evaluate(() => window.harness.seed());
  await waitForNode(opened.page, `floor:${floorId}`);
  return opened;
}

async function apply(page: Page, event: Record<string, unknown>) {
  await page.evaluate((e) => window.harness.apply({ ts: new Date().toISOString(), ...e } as never), event);
}

describe("a storey of the seed building", () => {
  it("shows its sign, a workstation per desk in use and lit monitors for working agents", async () => {
    const { page, errors } = await openSeedFloor();
    await apply(page, { type: "agent.state", agentId: "agent-developer", state: "working" });
    await apply(page, { type: "agent.state", agentId: "agent-finance", state: "waiting-approval", detail: "npm test" });
    await apply(page, { type: "agent.state", agentId: "agent-designer", state: "error" });
    await frames(page, 5);
    const storey = await describeStorey(page, "floor-velkop");
    expect(storey.signs).toContain("Velkop");
    expect(storey.desks).toEqual([0, 1, 2, 3]);
    expect(storey.litDesks).toEqual([1, 3]);
    expect(storey.agents.sort()).toEqual(["agent-designer", "agent-developer", "agent-finance", "agent-manager"]);
    expect(storey.logo).toBeNull();
    await saveScreenshot(page, "floor-velkop");

    await apply(page, { type: "agent.state", agentId: "agent-developer", state: "idle" });
    await apply(page, { type: "agent.state", agentId: "agent-manager", state: "talking" });
    await frames(page, 3);
    expect((await describeStorey(page, "floor-velkop")).litDesks).toEqual([0, 3]);
    expect(errors).toEqual([]);
  });

  it("draws a floor logo on the wall, and nothing for a logo that is not a readable image", async () => {
    const { page, errors } = await openSeedFloor("floor-lomar");
    const floor = await page.evaluate(() => window.harness.store.getState().floors["floor-lomar"]);
    const bare = await describeStorey(page, "floor-lomar");
    const wide = await pngDataUrl(page, 200, 100, "#D85A30");
    await apply(page, { type: "floor.updated", floor: { ...floor, logo: wide } });
    await waitForNode(page, "logo");
    const withLogo = await describeStorey(page, "floor-lomar");
    expect(withLogo.logo?.width).toBeCloseTo(1.1, 5);
    expect(withLogo.logo?.height).toBeCloseTo(0.55, 5);
    expect(withLogo.logo?.backing.width).toBeCloseTo(1.22, 5);
    expect(withLogo.logo?.backing.height).toBeCloseTo(0.67, 5);

    // Cut so that its text is not even a valid data URL: the engine says so in the console at each try.
    const cut = wide.slice(0, wide.indexOf(",") + 1 + 4 * 20 + 1);
    for (const broken of ["data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB", cut, "data:text/plain,hola", "no es una imagen"]) {
      await apply(page, { type: "floor.updated", floor: { ...floor, name: "Lomar", logo: broken } });
      await frames(page, 10);
      const storey = await describeStorey(page, "floor-lomar");
      expect(storey.logo, broken).toBeNull();
      expect(storey.signs).toContain("Lomar");
      // A logo the wall does not draw leaves the name where it hangs without one.
      expect(storey.signX, broken).toEqual(bare.signX);
      expect(storey.desks).toEqual([0, 1, 2]);
      expect(storey.agents).toHaveLength(3);
    }
    // The storey drawn anew with the cut logo, again and again, does not try it again.
    for (let i = 0; i < 4; i++) {
      await apply(page, { type: "snapshot", snapshot: { floors: [], agents: [], messages: [], approvals: [] } });
      await frames(page, 2);
      await apply(page, { type: "floor.created", floor: { ...floor, name: "Lomar", logo: cut } });
      await waitForNode(page, "floor:floor-lomar");
      await frames(page, 10);
    }
    expect(errors.filter((e) => e.includes("Failed to load resource"))).toHaveLength(1);

    // The storey keeps drawing after the broken logos.
    await apply(page, { type: "floor.updated", floor: { ...floor, name: "Lomar 2", logo: wide } });
    await waitForNode(page, "logo");
    expect((await describeStorey(page, "floor-lomar")).signs).toContain("Lomar 2");
    expect(errors.filter((e) => !e.includes("Failed to load resource"))).toEqual([]);
  });

  it("draws a floor whose colour is not #RRGGBB in the default colour", async () => {
    const { page, errors } = await openSeedFloor("floor-lomar");
    const warnings: string[] = [];
    page.on("console", (message) => {
      if (message.type() === "warning") warnings.push(message.text());
    });
    const floor = await page.evaluate(() => window.harness.store.getState().floors["floor-lomar"]);
    expect((await describeStorey(page, "floor-lomar")).colors).toContain("7f77dd");
    for (const color of ["#12345", "red"]) {
      await apply(page, { type: "floor.updated", floor: { ...floor, color } });
      await frames(page, 3);
      const colors = (await describeStorey(page, "floor-lomar")).colors;
      expect(colors, color).toContain("1d9e75");
      expect(colors, color).not.toContain("7f77dd");
    }
    expect(warnings.filter((w) => w.includes("THREE"))).toEqual([]);
    expect(warnings.filter((w) => w.includes("not #RRGGBB"))).toHaveLength(2);
    expect(errors).toEqual([]);
  });

  it("keeps GPU memory flat over 20 edits of looks and names", async () => {
    const { page } = await openSeedFloor();
    const heads = ["round", "box", "tall"];
    const accessories = ["none", "glasses", "headphones", "beanie"];
    const colors = ["#C2456B", "#4A7FC1", "#5FA36A", "#E0A23B", "#2C2C2A"];
    const edit = async (i: number) => {
      await page.evaluate(
        ({ i, heads, accessories, colors }) => {
          const state = window.harness.store.getState();
          const agent = state.agents["agent-developer"];
          const floor = state.floors["floor-velkop"];
          const ts = new Date().toISOString();
          const look = {
            bodyColor: colors[i % colors.length],
            skinTone: colors[(i + 2) % colors.length],
            accent: colors[(i + 3) % colors.length],
            headShape: heads[i % heads.length],
            accessory: accessories[i % accessories.length],
          };
          window.harness.apply({ type: "agent.updated", ts, agent: { ...agent, look } } as never);
          window.harness.apply({ type: "floor.updated", ts, floor: { ...floor, name: `Velkop ${i}` } } as never);
        },
        { i, heads, accessories, colors },
      );
      await frames(page, 3);
    };
    // Shared geometries are made the first time a head and accessory pair is
    // drawn and kept for the page's life; once every pair has been seen,
    // edits must add nothing at all.
    for (let i = 0; i < 12; i++) await edit(i);
    const before = await gpuMemory(page);
    for (let i = 12; i < 32; i++) await edit(i);
    const after = await gpuMemory(page);
    expect(after).toEqual(before);
  });
});
