import { Euler, Matrix4, Quaternion, Vector3, type BufferGeometry } from "three";
import { materialKey, type MaterialExtras } from "../materials";
import { mergePieces } from "../mergePieces";

type Triple = readonly [number, number, number];

/** One mesh of a piece of furniture, described rather than drawn: its shape, its material and its place in the piece. */
export interface PartSpec {
  geometry: BufferGeometry;
  color: string;
  extras?: MaterialExtras;
  cast: boolean;
  receive: boolean;
  matrix: Matrix4;
}

export interface PartOptions {
  position?: Triple;
  rotation?: Triple;
  extras?: MaterialExtras;
  /** Casts shadows unless false. */
  cast?: boolean;
  receive?: boolean;
}

function placement(position: Triple = [0, 0, 0], rotation: Triple = [0, 0, 0]): Matrix4 {
  const turn = new Quaternion().setFromEuler(new Euler(...rotation));
  return new Matrix4().compose(new Vector3(...position), turn, new Vector3(1, 1, 1));
}

export function part(geometry: BufferGeometry, color: string, options: PartOptions = {}): PartSpec {
  return {
    geometry,
    color,
    extras: options.extras,
    cast: options.cast ?? true,
    receive: options.receive ?? false,
    matrix: placement(options.position, options.rotation),
  };
}

/** The parts of a piece set down at a place in its parent, turned about the vertical axis. */
export function placeParts(parts: readonly PartSpec[], position: Triple, turnY = 0): PartSpec[] {
  const where = placement(position, [0, turnY, 0]);
  return parts.map((one) => ({ ...one, matrix: where.clone().multiply(one.matrix) }));
}

/** Parts of one material and the same shadow flags, merged into one geometry: one draw call. */
export interface PartBatch {
  key: string;
  color: string;
  extras: MaterialExtras;
  cast: boolean;
  receive: boolean;
  geometry: BufferGeometry;
}

/** Groups parts by material and shadow flags, in the order each group first appears, and merges every group. */
export function batchParts(parts: readonly PartSpec[]): PartBatch[] {
  const groups = new Map<string, PartSpec[]>();
  for (const one of parts) {
    const key = `${materialKey(one.color, one.extras ?? {})}|${one.cast}|${one.receive}`;
    const group = groups.get(key);
    if (group) group.push(one);
    else groups.set(key, [one]);
  }
  return [...groups].map(([key, members]) => {
    const { color, extras = {}, cast, receive } = members[0];
    return { key, color, extras, cast, receive, geometry: mergePieces(members) };
  });
}
