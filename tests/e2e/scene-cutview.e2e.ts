import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openPage, saveScreenshot } from "./support/browser";
import { pngDataUrl } from "./support/images";
import { runFrames, waitForNode } from "./support/scene";

// The cut view of a whole building: every name on the walls in sight, and
// each storey shaded only by what stands on it.

async function openBuilding(seed: "seed" | "busy", viewport: { width: number; height: number }) {
  const opened = await openPage("?stage=building&fps", { site: "harness", fakeClock: true, viewport });
  const { page } = opened;
  await page.waitForFunction(() => Boolean((window as unknown as { harness?: unknown }).harness));
  await page.evaluate((kind) => window.harness.seed(kind), seed);
  await page.clock.runFor(200);
  await waitForNode(page, seed === "busy" ? "agent:perf-6-5" : "agent:agent-developer");
  return opened;
}

async function apply(page: Page, event: Record<string, unknown>) {
  await page.evaluate((e) => window.harness.apply({ ts: new Date().toISOString(), ...e } as never), event);
}

interface SignSight {
  owner: string;
  what: string;
  points: number;
  /** Points of the sign outside the view. */
  outside: number;
  /** Points where something nearer than the sign is seen. */
  hidden: { x: number; y: number; by: string }[];
}

/**
 * For every name sign and logo of the shown building, casts rays from the
 * camera through a grid of points over the sign: each point must lie in the
 * view, and the first thing the ray meets must be the sign itself.
 */
async function signSights(page: Page): Promise<SignSight[]> {
  return page.evaluate(() => {
    type V = { x: number; y: number; z: number; set(x: number, y: number, z: number): V; clone(): V; project(c: unknown): V };
    type Node = {
      name: string;
      visible: boolean;
      parent: Node | null;
      position: V;
      children: Node[];
      localToWorld(v: V): V;
      traverse(f: (n: Node) => void): void;
    };
    type Hit = { object: Node };
    const { scene, camera, raycaster } = (
      window as unknown as {
        __niralScene: { scene: Node; camera: unknown; raycaster: { setFromCamera(p: { x: number; y: number }, c: unknown): void; intersectObjects(o: Node[], r: boolean): Hit[] } };
      }
    ).__niralScene;
    const shown = (node: Node) => {
      for (let n: Node | null = node; n; n = n.parent) if (!n.visible) return false;
      return true;
    };
    const storeyOf = (node: Node) => {
      let n: Node | null = node;
      while (n && !/^(floor:|lobby)/.test(n.name)) n = n.parent;
      return n?.name ?? "?";
    };
    const signs: { owner: string; what: string; mesh: Node; span: [number, number] }[] = [];
    scene.traverse((node) => {
      if (!shown(node)) return;
      // The text fills the middle of its plane; the logo's picture is its second plane.
      if (node.name === "sign") signs.push({ owner: storeyOf(node), what: "name", mesh: node, span: [0.36, 0.14] });
      if (node.name === "logo") signs.push({ owner: storeyOf(node), what: "logo", mesh: node.children[1], span: [0.45, 0.45] });
    });
    return signs.map(({ owner, what, mesh, span }) => {
      const sight = { owner, what, points: 0, outside: 0, hidden: [] as { x: number; y: number; by: string }[] };
      for (let i = 0; i <= 8; i++) {
        for (let j = 0; j <= 2; j++) {
          const local = mesh.position.clone().set(-span[0] + (span[0] * 2 * i) / 8, -span[1] + span[1] * j, 0);
          const world = mesh.localToWorld(local);
          const ndc = world.clone().project(camera);
          sight.points += 1;
          if (Math.abs(ndc.x) > 1 || Math.abs(ndc.y) > 1) {
            sight.outside += 1;
            continue;
          }
          raycaster.setFromCamera({ x: ndc.x, y: ndc.y }, camera);
          const first = raycaster.intersectObjects(scene.children, true).find((hit) => shown(hit.object) && hit.object.name !== "hit-area");
          if (first?.object !== mesh) sight.hidden.push({ x: i, y: j, by: first ? `${storeyOf(first.object)} ${first.object.name || "mesh"}` : "nothing" });
        }
      }
      return sight;
    });
  });
}

/** A screenshot of the page, kept as base64 PNG. */
async function shot(page: Page): Promise<string> {
  return (await page.screenshot()).toString("base64");
}

/**
 * Compares two screenshots in the page: the points (or, without points, every
 * pixel) whose colour differs by more than `tolerance` in some channel.
 */
async function differences(page: Page, a: string, b: string, tolerance: number, points?: { x: number; y: number }[]): Promise<number> {
  return page.evaluate(
    async ({ a, b, tolerance, points }) => {
      const decode = async (base64: string) => {
        const image = new Image();
        image.src = `data:image/png;base64,${base64}`;
        await image.decode();
        const canvas = document.createElement("canvas");
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext("2d")!;
        context.drawImage(image, 0, 0);
        return { width: image.width, data: context.getImageData(0, 0, image.width, image.height).data };
      };
      const [one, two] = [await decode(a), await decode(b)];
      const differs = (at: number) => [0, 1, 2].some((c) => Math.abs(one.data[at + c] - two.data[at + c]) > tolerance);
      if (points) return points.filter(({ x, y }) => differs((y * one.width + x) * 4)).length;
      let count = 0;
      for (let at = 0; at < one.data.length; at += 4) if (differs(at)) count += 1;
      return count;
    },
    { a, b, tolerance, points },
  );
}

/**
 * Screen pixels of the lobby's floor and walls that the camera sees directly,
 * with a 3 px margin of lobby around each (so that edges of the storeys above,
 * blended by anti-aliasing, are left out).
 */
async function lobbyPixels(page: Page): Promise<{ x: number; y: number }[]> {
  return page.evaluate(() => {
    type V = { x: number; y: number; z: number; set(x: number, y: number, z: number): V; clone(): V; project(c: unknown): V };
    type Node = { name: string; parent: Node | null; position: V; localToWorld(v: V): V; getObjectByName(n: string): Node | undefined; children: Node[] };
    const { scene, camera, raycaster, gl } = (
      window as unknown as {
        __niralScene: {
          scene: Node;
          camera: unknown;
          gl: { domElement: HTMLCanvasElement };
          raycaster: { setFromCamera(p: { x: number; y: number }, c: unknown): void; intersectObjects(o: Node[], r: boolean): { object: Node }[] };
        };
      }
    ).__niralScene;
    const lobby = scene.getObjectByName("lobby")!;
    const inLobby = (node: Node) => {
      for (let n: Node | null = node; n; n = n.parent) if (n === lobby) return true;
      return false;
    };
    const rect = gl.domElement.getBoundingClientRect();
    const seesLobby = (px: number, py: number) => {
      raycaster.setFromCamera({ x: ((px - rect.left) / rect.width) * 2 - 1, y: 1 - ((py - rect.top) / rect.height) * 2 }, camera);
      const first = raycaster.intersectObjects(scene.children, true).find((hit) => hit.object.name !== "hit-area");
      return first ? inLobby(first.object) : false;
    };
    const points: { x: number; y: number }[] = [];
    const consider = (x: number, y: number, z: number) => {
      const p = lobby.position.clone().set(x, y, z);
      const ndc = lobby.localToWorld(p).project(camera);
      const px = Math.round(rect.left + ((ndc.x + 1) / 2) * rect.width);
      const py = Math.round(rect.top + ((1 - ndc.y) / 2) * rect.height);
      if ([[0, 0], [3, 0], [-3, 0], [0, 3], [0, -3]].every(([dx, dy]) => seesLobby(px + dx, py + dy))) points.push({ x: px, y: py });
    };
    for (let x = -5.75; x <= 5.8; x += 0.5) for (let y = 0.15; y <= 2.1; y += 0.3) consider(x, y, -3.84);
    for (let z = -3.75; z <= 3.8; z += 0.5) for (let y = 0.15; y <= 2.1; y += 0.3) consider(-5.84, y, z);
    for (let x = -5.75; x <= 5.8; x += 0.5) for (let z = -3.75; z <= 3.8; z += 0.5) consider(x, 0.001, z);
    return points;
  });
}

describe("the cut view", () => {
  it("shows every floor's name and logo, the company's name too, at 1440 × 900 and at 960 × 640", async () => {
    for (const [seed, viewport] of [
      ["seed", { width: 1440, height: 900 }],
      ["busy", { width: 960, height: 640 }],
      ["busy", { width: 1440, height: 900 }],
    ] as const) {
      const { page, errors, close } = await openBuilding(seed, viewport);
      if (seed === "busy") {
        // A logo beside a short name, and a name too long for the wall at its usual size.
        const logo = await pngDataUrl(page, 200, 100, "#3A6EA5");
        await apply(page, { type: "floor.updated", floor: { id: "perf-2", name: "Prueba 2", slug: "prueba-2", color: "#7F77DD", rootPath: "C:\\perf\\p2", level: 2, status: "active", createdAt: "2026-12-01T09:00:00.000Z", logo } });
        await apply(page, { type: "floor.updated", floor: { id: "perf-4", name: "Investigación y desarrollo de producto", slug: "i", color: "#EF9F27", rootPath: "C:\\perf\\p4", level: 4, status: "active", createdAt: "2026-12-01T09:00:00.000Z" } });
      }
      if (seed === "busy") await waitForNode(page, "logo");
      await runFrames(page, 2);
      const sights = await signSights(page);
      const floors = seed === "busy" ? 6 : 3;
      expect(sights.filter((sight) => sight.what === "name")).toHaveLength(floors + 1);
      if (seed === "busy") expect(sights.filter((sight) => sight.what === "logo").map((sight) => sight.owner)).toEqual(["floor:perf-2"]);
      expect(sights.filter((sight) => sight.outside > 0 || sight.hidden.length > 0)).toEqual([]);
      await saveScreenshot(page, `cut-view-${seed}-${viewport.width}`);
      expect(errors).toEqual([]);
      await close();
    }
  });

  it("shades each storey only by what stands on it: the lobby looks the same with the floors above taken away", async () => {
    const { page } = await openBuilding("seed", { width: 1440, height: 900 });
    await runFrames(page, 2);
    const points = await lobbyPixels(page);
    // Enough open wall and floor to catch a shadow falling through a slab.
    expect(points.length).toBeGreaterThan(150);
    // The elevator and the roof stay out of both pictures: the shaft stands in the lobby and shades it.
    const setShown = (floors: boolean, rest: boolean) =>
      page.evaluate(
        ([floorsOn, restOn]) => {
          type Node = { name: string; visible: boolean; children: Node[]; getObjectByName(n: string): Node | undefined };
          const building = (window as unknown as { __niralScene: { scene: Node } }).__niralScene.scene.getObjectByName("building")!;
          for (const child of building.children) if (child.name !== "lobby") child.visible = child.name.startsWith("floor:") ? floorsOn : restOn;
        },
        [floors, rest],
      );
    const setShadowStrength = (strength: number) =>
      page.evaluate((value) => {
        type Node = { isDirectionalLight?: boolean; shadow?: { intensity: number }; traverse(f: (n: Node) => void): void };
        (window as unknown as { __niralScene: { scene: Node } }).__niralScene.scene.traverse((node) => {
          if (node.isDirectionalLight && node.shadow) node.shadow.intensity = value;
        });
      }, strength);

    await setShown(true, false);
    await runFrames(page, 2);
    const withFloors = await shot(page);
    await setShown(false, false);
    await runFrames(page, 2);
    const withoutFloors = await shot(page);
    await setShown(true, true);
    expect(await differences(page, withFloors, withoutFloors, 2, points)).toBe(0);

    // The storeys still cast their own shadows.
    await runFrames(page, 2);
    const shaded = await shot(page);
    await setShadowStrength(0);
    await runFrames(page, 2);
    const unshaded = await shot(page);
    await setShadowStrength(1);
    expect(await differences(page, shaded, unshaded, 8)).toBeGreaterThan(500);
  });
});
