import { Color, Matrix4, Quaternion, Vector3, type BufferGeometry } from "three";
import type { Look } from "../../core/records";
import { mergePieces, type PlacedPiece } from "../batch/mergePieces";
import { box, capsule, cylinder, dome, roundedBox, sphere, torus } from "../geometries";
import { palette } from "../palette";
import { jointIndex, restPlaces, type JointName } from "./figureRig";
import { headShapeOf, headSpecs, type HeadSpec } from "./headSpecs";

type Triple = readonly [number, number, number];

/** The six colours of a figure: its look's skin, body and accent, and the fixed pants, shoes and eyes. */
export type ColourSlot = "skin" | "body" | "accent" | "pants" | "shoes" | "eyes";

/** One body part, bound whole to a joint, placed in that joint's space. */
export interface FigurePart {
  geometry: BufferGeometry;
  joint: JointName;
  colour: ColourSlot;
  position: Triple;
  scale?: Triple;
}

const side = { left: 1, right: -1 } as const;

function arm(which: keyof typeof side): FigurePart[] {
  const shoulder = which === "left" ? "leftShoulder" : "rightShoulder";
  const elbow = which === "left" ? "leftElbow" : "rightElbow";
  return [
    { geometry: capsule(0.042, 0.1, 3, 8), joint: shoulder, colour: "body", position: [0, -0.07, 0] },
    { geometry: capsule(0.037, 0.07, 3, 8), joint: elbow, colour: "body", position: [0, -0.055, 0] },
    { geometry: sphere(0.045, 8, 6), joint: elbow, colour: "skin", position: [0, -0.14, 0] },
  ];
}

function leg(which: keyof typeof side): FigurePart[] {
  const [hip, shin, foot] =
    which === "left" ? (["leftHip", "leftShin", "leftFoot"] as const) : (["rightHip", "rightShin", "rightFoot"] as const);
  return [
    { geometry: box(0.13, 0.21, 0.13), joint: hip, colour: "pants", position: [0, -0.095, 0] },
    // One unit long and centred on its bone, which stretches it to the shin's length.
    { geometry: box(0.115, 1, 0.115), joint: shin, colour: "pants", position: [0, 0, 0] },
    { geometry: box(0.13, 0.06, 0.18), joint: foot, colour: "shoes", position: [0, 0.03, 0.03] },
  ];
}

/** The head above the neck joint: its bottom on the joint, its top at the shape's `topY`. */
export function headPart(shape: string): FigurePart {
  const drawn = headShapeOf(shape);
  const spec = headSpecs[drawn];
  const geometry =
    drawn === "box"
      ? roundedBox(2 * spec.halfW, spec.topY, 0.44, 0.07)
      : drawn === "tall"
        ? capsule(spec.halfW, spec.topY - 2 * spec.halfW, 4, 10)
        : sphere(spec.halfW, 12, 9);
  return { geometry, joint: "neck", colour: "skin", position: [0, spec.centerY, 0] };
}

/** The accessory in the neck joint's space, fitted to the head; an unknown accessory has no parts. */
export function accessoryParts(accessory: string, spec: HeadSpec): FigurePart[] {
  const onNeck = (geometry: BufferGeometry, position: Triple, scale?: Triple): FigurePart => ({ geometry, joint: "neck", colour: "accent", position, scale });
  switch (accessory) {
    case "cap": {
      const crownHeight = spec.topY + 0.015 - spec.capY;
      return [
        onNeck(cylinder(spec.capRTop, spec.capR, crownHeight, 12), [0, spec.capY + crownHeight / 2, 0]),
        onNeck(box(spec.capR * 1.15, 0.025, 0.17), [0, spec.capY + 0.012, spec.capR + 0.05]),
      ];
    }
    case "glasses":
      return [
        onNeck(torus(0.058, 0.011, 5, 14), [0.085, spec.eyeY, spec.eyeZ + 0.03]),
        onNeck(torus(0.058, 0.011, 5, 14), [-0.085, spec.eyeY, spec.eyeZ + 0.03]),
        onNeck(box(0.06, 0.016, 0.016), [0, spec.eyeY + 0.01, spec.eyeZ + 0.03]),
      ];
    case "headphones": {
      const r = spec.halfW + 0.035;
      return [
        onNeck(torus(r, 0.022, 5, 16, Math.PI), [0, spec.centerY, 0], [1, (spec.topY - spec.centerY + 0.035) / r, 1]),
        onNeck(box(0.065, 0.14, 0.13), [spec.halfW + 0.025, spec.centerY, 0]),
        onNeck(box(0.065, 0.14, 0.13), [-(spec.halfW + 0.025), spec.centerY, 0]),
      ];
    }
    case "beanie":
      return [
        onNeck(dome(spec.beanieR, 12, 6), [0, spec.beanieY, 0], [1, spec.beanieSY, 1]),
        onNeck(cylinder(spec.beanieR + 0.012, spec.beanieR + 0.012, 0.06, 12), [0, spec.beanieY + 0.02, 0]),
      ];
    default:
      return [];
  }
}

/**
 * Every part of a figure with that head shape and accessory. The order is
 * the order of drawing within the figure, chosen so that a faded figure seen
 * from the front and its left, as the building's camera sees a seated agent,
 * lays nearer parts over farther ones.
 */
export function figureParts(headShape: string, accessory: string): FigurePart[] {
  const spec = headSpecs[headShapeOf(headShape)];
  return [
    ...arm("right"),
    { geometry: roundedBox(0.34, 0.36, 0.24, 0.05), joint: "spine", colour: "body", position: [0, 0.18, 0] },
    { geometry: cylinder(0.06, 0.07, 0.06, 8), joint: "neck", colour: "skin", position: [0, 0.02, 0] },
    headPart(headShape),
    ...leg("right"),
    ...leg("left"),
    ...arm("left"),
    { geometry: sphere(0.028, 8, 6), joint: "neck", colour: "eyes", position: [0.085, spec.eyeY, spec.eyeZ] },
    { geometry: sphere(0.028, 8, 6), joint: "neck", colour: "eyes", position: [-0.085, spec.eyeY, spec.eyeZ] },
    ...accessoryParts(accessory, spec),
  ];
}

export function figureColours(look: Look): Record<ColourSlot, string> {
  return { skin: look.skinTone, body: look.bodyColor, accent: look.accent, pants: palette.metal, shoes: palette.dark, eyes: palette.dark };
}

const white: Triple = [1, 1, 1];

function place(joint: JointName): [number, number, number] {
  const [x, y, z] = restPlaces[joint];
  return [x, y, z];
}

function linear(colour: string): Triple {
  const { r, g, b } = new Color(colour);
  return [r, g, b];
}

/**
 * The whole figure in its rest pose as one skinned geometry: each part moved
 * to its joint's rest place, bound to that joint alone, and coloured from the
 * look. A ghost's parts are all white, so that its grey material alone
 * colours it.
 */
export function figureGeometry(look: Look, ghost: boolean): BufferGeometry {
  const colours = figureColours(look);
  const pieces: PlacedPiece[] = figureParts(look.headShape, look.accessory).map((one) => {
    const local = new Matrix4().compose(
      new Vector3(...one.position),
      new Quaternion(),
      new Vector3(...(one.scale ?? [1, 1, 1])),
    );
    return {
      geometry: one.geometry,
      matrix: new Matrix4().makeTranslation(...place(one.joint)).multiply(local),
      constants: {
        color: ghost ? white : linear(colours[one.colour]),
        skinIndex: [jointIndex[one.joint], 0, 0, 0],
        skinWeight: [1, 0, 0, 0],
      },
    };
  });
  return mergePieces(pieces);
}
