import { describe, expect, it } from "vitest";
import { Box3, Euler, Group, Object3D, Vector3, type BufferAttribute } from "three";
import type { Look } from "../../core/records";
import { figureGeometry, figureParts, type Detail, type FigurePart } from "./figureGeometry";
import { createFigureBody, writeSkeleton } from "./figureRig";
import { headSpecs } from "./headSpecs";
import { idleMotion, poseTable, type Channels, type Pose } from "./poses";

const look: Look = { bodyColor: "#4E7FC4", skinTone: "#C68E65", accent: "#EF9F27", headShape: "tall", accessory: "cap" };

/** The figure as a tree of rigid parts, built from the body measures on its own, to check the skinned figure against. */
function rigidTree(c: Channels) {
  const node = (parent: Object3D, position: [number, number, number], turn: [number, number, number] = [0, 0, 0]) => {
    const child = new Group();
    child.position.set(...position);
    child.rotation.copy(new Euler(...turn));
    parent.add(child);
    return child;
  };
  const top = new Group();
  const root = node(top, [0, c.rootY, 0]);
  const spine = node(root, [0, 0, 0], [c.spineX, 0, 0]);
  const leftShoulder = node(spine, [0.2, 0.31, 0], [c.lShX, c.lShY, c.lShZ]);
  const leftElbow = node(leftShoulder, [0, -0.14, 0], [c.lElX, 0, 0]);
  const rightShoulder = node(spine, [-0.2, 0.31, 0], [c.rShX, c.rShY, c.rShZ]);
  const rightElbow = node(rightShoulder, [0, -0.14, 0], [c.rElX, 0, 0]);
  const neck = node(spine, [0, 0.36, 0], [c.neckX, 0, c.neckZ]);
  const rightHip = node(root, [-0.085, 0.06, 0], [c.rHipX, 0, 0]);
  const rightKnee = node(rightHip, [0, -0.19, 0], [c.rKneeX, 0, 0]);
  const rightFoot = node(rightKnee, [0, -c.shin, 0]);
  const leftHip = node(root, [0.085, 0.06, 0], [c.lHipX, 0, 0]);
  const leftKnee = node(leftHip, [0, -0.19, 0], [c.lKneeX, 0, 0]);
  const centres = {
    leftHand: node(leftElbow, [0, -0.14, 0]),
    rightHand: node(rightElbow, [0, -0.14, 0]),
    head: node(neck, [0, headSpecs.tall.centerY, 0]),
    rightShoe: node(rightFoot, [0, 0.03, 0.03]),
    leftShin: node(leftKnee, [0, -c.shin / 2, 0]),
    leftKnee,
    leftAnkle: node(leftKnee, [0, -c.shin, 0]),
  };
  top.updateMatrixWorld(true);
  return Object.fromEntries(Object.entries(centres).map(([name, at]) => [name, at.getWorldPosition(new Vector3())])) as Record<keyof typeof centres, Vector3>;
}

const vertexCount = (parts: readonly FigurePart[]) => parts.reduce((sum, part) => sum + part.geometry.getAttribute("position").count, 0);

/** The skinned vertices of each part and their middle, in the figure's space, at one level of detail. */
function skinnedParts(pose: Channels, detail: Detail) {
  const body = createFigureBody("standing");
  const { geometry } = figureGeometry(look, false);
  body.mesh.geometry = geometry;
  writeSkeleton(body.joints, pose);
  body.mesh.updateMatrixWorld(true);
  const position = geometry.getAttribute("position") as BufferAttribute;
  // The coarse figure's vertices follow the full one's.
  let first = detail === "full" ? 0 : vertexCount(figureParts(look.headShape, look.accessory, "full"));
  return figureParts(look.headShape, look.accessory, detail).map((part) => {
    const count = part.geometry.getAttribute("position").count;
    const points: Vector3[] = [];
    for (let i = first; i < first + count; i++) points.push(body.mesh.applyBoneTransform(i, new Vector3().fromBufferAttribute(position, i)));
    first += count;
    return { part, points, centre: new Box3().setFromPoints(points).getCenter(new Vector3()) };
  });
}

function channelsOf(pose: Pose, t: number): Channels {
  const out = { ...poseTable[pose] };
  idleMotion(pose, t, 1, out);
  return out;
}

describe("the skinned figure", () => {
  it.each([
    ["standing", 0, "full"],
    ["walking", 0.3, "full"],
    ["sitting-typing", 1.1, "full"],
    ["sitting-thinking", 2, "full"],
    ["sleeping", 4, "full"],
    ["walking", 0.3, "coarse"],
    ["sitting-thinking", 2, "coarse"],
  ] as const)("puts every joint's parts where the rigid joint tree does: %s at %s s, %s cut", (pose, t, detail) => {
    const c = channelsOf(pose, t);
    const rigid = rigidTree(c);
    const parts = skinnedParts(c, detail);
    const hands = parts.filter(({ part }) => part.colour === "skin" && part.joint.endsWith("Elbow"));
    const rightHand = hands.find(({ part }) => part.joint === "rightElbow")!;
    const leftHand = hands.find(({ part }) => part.joint === "leftElbow")!;
    const head = parts.find(({ part }) => part.joint === "neck" && part.colour === "skin" && part.position[1] > 0.1)!;
    const rightShoe = parts.find(({ part }) => part.joint === "rightFoot")!;
    const leftShin = parts.find(({ part }) => part.joint === "leftShin")!;
    for (const [skinned, expected] of [
      [leftHand, rigid.leftHand],
      [rightHand, rigid.rightHand],
      [head, rigid.head],
      [rightShoe, rigid.rightShoe],
      [leftShin, rigid.leftShin],
    ] as const) {
      expect(skinned.centre.distanceTo(expected), skinned.part.joint).toBeLessThan(1e-5);
    }
    // The shin is stretched to the pose's shin length from knee to ankle, not merely moved.
    const axis = rigid.leftAnkle.clone().sub(rigid.leftKnee).normalize();
    const along = leftShin.points.map((point) => point.dot(axis));
    expect(Math.max(...along) - Math.min(...along)).toBeCloseTo(c.shin, 5);
  });

  it("colours each part from the look, and a ghost all white for its grey material to colour", () => {
    const colours = (ghost: boolean) => {
      const colour = figureGeometry(look, ghost).geometry.getAttribute("color") as BufferAttribute;
      const seen = new Set<string>();
      for (let i = 0; i < colour.count; i++) seen.add([colour.getX(i), colour.getY(i), colour.getZ(i)].map((v) => v.toFixed(4)).join(","));
      return seen.size;
    };
    // Skin, body, accent, pants and the one dark of shoes and eyes.
    expect(colours(false)).toBe(5);
    expect(colours(true)).toBe(1);
  });

  it.each(["round", "box", "tall"] as const)("cuts a %s figure's coarse parts from the same places, colours and sizes, with far fewer triangles", (headShape) => {
    for (const accessory of ["none", "cap", "glasses", "headphones", "beanie"] as const) {
      const full = figureParts(headShape, accessory, "full");
      const coarse = figureParts(headShape, accessory, "coarse");
      const sameSpots = (parts: readonly FigurePart[]) => parts.map(({ joint, colour, position, scale }) => ({ joint, colour, position, scale }));
      expect(sameSpots(coarse)).toEqual(sameSpots(full));
      coarse.forEach((part, i) => {
        part.geometry.computeBoundingBox();
        full[i].geometry.computeBoundingBox();
        const size = (box: Box3 | null) => box!.getSize(new Vector3());
        // A coarser cut of a round part is a little smaller across, never larger.
        expect(size(part.geometry.boundingBox).y, `${accessory} part ${i}`).toBeCloseTo(size(full[i].geometry.boundingBox).y, 2);
      });
      const { ranges } = figureGeometry({ ...look, headShape, accessory }, false);
      expect(ranges.coarse.start).toBe(ranges.full.count);
      expect(ranges.coarse.count, accessory).toBeLessThan(ranges.full.count * 0.75);
    }
  });
});
