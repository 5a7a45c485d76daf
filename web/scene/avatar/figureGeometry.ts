import { Color, Matrix4, OrthographicCamera, Quaternion, Vector3, type BufferGeometry, type Camera } from "three";
import type { Look } from "../../core/records";
import { mergePieces, type PlacedPiece } from "../mergePieces";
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

/**
 * How finely the round parts are cut. "full" is the figure as it is meant to
 * be seen. "coarse" cuts the small parts (limbs, hands, eyes, accessories)
 * and the torso's rounding more coarsely, for a figure only a few pixels
 * tall, where the difference stays under a pixel. Heads keep their cut in
 * both.
 */
export type Detail = "full" | "coarse";

/**
 * Below this many pixels per scene unit (the building's cut view on a usual
 * screen) a figure and its shadow are drawn in the coarse cut: a hand is then
 * under 4 pixels across, and the figure's idle motion moves a pixel or less.
 * Closer views, and cameras that are not orthographic, get the full figure.
 */
const coarseBelowZoom = 48;

export function detailFor(camera: Camera): Detail {
  return camera instanceof OrthographicCamera && camera.zoom < coarseBelowZoom ? "coarse" : "full";
}

const segments = {
  full: { torsoRounding: 2, limbCap: 3, limbAround: 8, hand: [8, 6], eye: [8, 6], ring: [5, 14], band: [5, 16], dome: [12, 6], crown: 12 },
  coarse: { torsoRounding: 1, limbCap: 1, limbAround: 6, hand: [6, 4], eye: [4, 3], ring: [3, 8], band: [3, 10], dome: [8, 4], crown: 8 },
} as const;

type Side = "left" | "right";

function arm(which: Side, detail: Detail): FigurePart[] {
  const shoulder = which === "left" ? "leftShoulder" : "rightShoulder";
  const elbow = which === "left" ? "leftElbow" : "rightElbow";
  const { limbCap, limbAround, hand } = segments[detail];
  return [
    { geometry: capsule(0.042, 0.1, limbCap, limbAround), joint: shoulder, colour: "body", position: [0, -0.07, 0] },
    { geometry: capsule(0.037, 0.07, limbCap, limbAround), joint: elbow, colour: "body", position: [0, -0.055, 0] },
    { geometry: sphere(0.045, hand[0], hand[1]), joint: elbow, colour: "skin", position: [0, -0.14, 0] },
  ];
}

function leg(which: Side): FigurePart[] {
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
function headPart(shape: string): FigurePart {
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
function accessoryParts(accessory: string, spec: HeadSpec, detail: Detail): FigurePart[] {
  const { ring, band, dome: domeCut, crown } = segments[detail];
  const onNeck = (geometry: BufferGeometry, position: Triple, scale?: Triple): FigurePart => ({ geometry, joint: "neck", colour: "accent", position, scale });
  switch (accessory) {
    case "cap": {
      const crownHeight = spec.topY + 0.015 - spec.capY;
      return [
        onNeck(cylinder(spec.capRTop, spec.capR, crownHeight, crown), [0, spec.capY + crownHeight / 2, 0]),
        onNeck(box(spec.capR * 1.15, 0.025, 0.17), [0, spec.capY + 0.012, spec.capR + 0.05]),
      ];
    }
    case "glasses":
      return [
        onNeck(torus(0.058, 0.011, ring[0], ring[1]), [0.085, spec.eyeY, spec.eyeZ + 0.03]),
        onNeck(torus(0.058, 0.011, ring[0], ring[1]), [-0.085, spec.eyeY, spec.eyeZ + 0.03]),
        onNeck(box(0.06, 0.016, 0.016), [0, spec.eyeY + 0.01, spec.eyeZ + 0.03]),
      ];
    case "headphones": {
      const r = spec.halfW + 0.035;
      return [
        onNeck(torus(r, 0.022, band[0], band[1], Math.PI), [0, spec.centerY, 0], [1, (spec.topY - spec.centerY + 0.035) / r, 1]),
        onNeck(box(0.065, 0.14, 0.13), [spec.halfW + 0.025, spec.centerY, 0]),
        onNeck(box(0.065, 0.14, 0.13), [-(spec.halfW + 0.025), spec.centerY, 0]),
      ];
    }
    case "beanie":
      return [
        onNeck(dome(spec.beanieR, domeCut[0], domeCut[1]), [0, spec.beanieY, 0], [1, spec.beanieSY, 1]),
        onNeck(cylinder(spec.beanieR + 0.012, spec.beanieR + 0.012, 0.06, crown), [0, spec.beanieY + 0.02, 0]),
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
export function figureParts(headShape: string, accessory: string, detail: Detail = "full"): FigurePart[] {
  const spec = headSpecs[headShapeOf(headShape)];
  const { eye, torsoRounding } = segments[detail];
  return [
    ...arm("right", detail),
    { geometry: roundedBox(0.34, 0.36, 0.24, 0.05, torsoRounding), joint: "spine", colour: "body", position: [0, 0.18, 0] },
    { geometry: cylinder(0.06, 0.07, 0.06, 8), joint: "neck", colour: "skin", position: [0, 0.02, 0] },
    headPart(headShape),
    ...leg("right"),
    ...leg("left"),
    ...arm("left", detail),
    { geometry: sphere(0.028, eye[0], eye[1]), joint: "neck", colour: "eyes", position: [0.085, spec.eyeY, spec.eyeZ] },
    { geometry: sphere(0.028, eye[0], eye[1]), joint: "neck", colour: "eyes", position: [-0.085, spec.eyeY, spec.eyeZ] },
    ...accessoryParts(accessory, spec, detail),
  ];
}

function figureColours(look: Look): Record<ColourSlot, string> {
  return { skin: look.skinTone, body: look.bodyColor, accent: look.accent, pants: palette.metal, shoes: palette.dark, eyes: palette.dark };
}

const white: Triple = [1, 1, 1];

function linear(colour: string): Triple {
  const { r, g, b } = new Color(colour);
  return [r, g, b];
}

function placedPieces(parts: readonly FigurePart[], colours: Record<ColourSlot, string>, ghost: boolean): PlacedPiece[] {
  return parts.map((one) => {
    const [x, y, z] = restPlaces[one.joint];
    const local = new Matrix4().compose(new Vector3(...one.position), new Quaternion(), new Vector3(...(one.scale ?? [1, 1, 1])));
    return {
      geometry: one.geometry,
      matrix: new Matrix4().makeTranslation(x, y, z).multiply(local),
      constants: {
        color: ghost ? white : linear(colours[one.colour]),
        skinIndex: [jointIndex[one.joint], 0, 0, 0],
        skinWeight: [1, 0, 0, 0],
      },
    };
  });
}

/** A figure's geometry: the full figure first, then the coarse one, each a range of the index to draw. */
export interface FigureGeometry {
  geometry: BufferGeometry;
  ranges: Record<Detail, { start: number; count: number }>;
}

/**
 * The whole figure in its rest pose as one skinned geometry, at both levels
 * of detail: each part moved to its joint's rest place, bound to that joint
 * alone, and coloured from the look. A ghost's parts are all white, so that
 * its grey material alone colours it.
 */
export function figureGeometry(look: Look, ghost: boolean): FigureGeometry {
  const colours = figureColours(look);
  const full = placedPieces(figureParts(look.headShape, look.accessory, "full"), colours, ghost);
  const coarse = placedPieces(figureParts(look.headShape, look.accessory, "coarse"), colours, ghost);
  const indexCount = (pieces: readonly PlacedPiece[]) =>
    pieces.reduce((sum, piece) => sum + (piece.geometry.index ?? piece.geometry.getAttribute("position")).count, 0);
  const fullCount = indexCount(full);
  return {
    geometry: mergePieces([...full, ...coarse]),
    ranges: { full: { start: 0, count: fullCount }, coarse: { start: fullCount, count: indexCount(coarse) } },
  };
}
