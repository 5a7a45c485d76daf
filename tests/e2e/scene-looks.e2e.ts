import { describe, expect, it } from "vitest";
import { openPage, saveScreenshot } from "./support/browser";
import { frames, waitForNode } from "./support/scene";

describe("looks gallery", () => {
  it("shows the 15 look combinations and the 6 poses, each labelled, on turning stands", async () => {
    const { page, errors } = await openPage("?looks&compact&fps", { site: "harness", viewport: { width: 1400, height: 900 } });
    await waitForNode(page, "pose:sleeping");
    await frames(page, 10);
    const layout = await page.evaluate(() => {
      type Node = { name: string; children: Node[]; userData: Record<string, unknown>; traverse(f: (n: Node) => void): void; rotation: { y: number } };
      const { scene } = (window as unknown as { __niralScene: { scene: Node } }).__niralScene;
      const cells: { name: string; labels: string[]; figures: number; seats: number; turned: number }[] = [];
      scene.traverse((node) => {
        if (!/^(look|pose):/.test(node.name)) return;
        const labels: string[] = [];
        let figures = 0;
        node.traverse((inner) => {
          if (typeof inner.userData.text === "string") labels.push(inner.userData.text);
          if (inner.name === "figure") figures += 1;
        });
        const stand = node.children[0];
        cells.push({ name: node.name, labels, figures, seats: stand.children.length - 1, turned: stand.rotation.y });
      });
      return cells;
    });
    const looks = layout.filter((cell) => cell.name.startsWith("look:"));
    const poses = layout.filter((cell) => cell.name.startsWith("pose:"));
    expect(looks.map((cell) => cell.labels[0]).sort()).toEqual(
      ["round", "box", "tall"].flatMap((head) => ["none", "cap", "glasses", "headphones", "beanie"].map((acc) => `${head} · ${acc}`)).sort(),
    );
    expect(poses.map((cell) => cell.labels[0])).toEqual(["sitting", "sitting-typing", "sitting-thinking", "standing", "walking", "sleeping"]);
    expect(poses.map((cell) => cell.seats)).toEqual([1, 1, 1, 0, 0, 1]);
    for (const cell of layout) {
      expect(cell.figures, cell.name).toBe(1);
      expect(cell.turned, `${cell.name} turns`).toBeGreaterThan(0);
    }
    await saveScreenshot(page, "looks-gallery");
    expect(errors).toEqual([]);
  });
});
