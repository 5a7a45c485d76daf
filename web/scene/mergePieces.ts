import { BufferAttribute, BufferGeometry, type Matrix4 } from "three";
import { mergeGeometries } from "three/examples/jsm/utils/BufferGeometryUtils.js";

/** A shared geometry moved into place, with optional attributes that hold one value for all its vertices. */
export interface PlacedPiece {
  geometry: BufferGeometry;
  matrix: Matrix4;
  constants?: Readonly<Record<string, readonly number[]>>;
}

function prepare(piece: PlacedPiece): BufferGeometry {
  const source = piece.geometry;
  const copy = new BufferGeometry();
  copy.setAttribute("position", source.getAttribute("position").clone());
  copy.setAttribute("normal", source.getAttribute("normal").clone());
  const count = copy.getAttribute("position").count;
  // Shapes drawn without an index get the plain one, so that all merge
  // indexed and shared corners are shaded once, not once per triangle.
  copy.setIndex(source.index ? source.index.clone() : Array.from({ length: count }, (_, i) => i));
  copy.applyMatrix4(piece.matrix);
  for (const [name, value] of Object.entries(piece.constants ?? {})) {
    const array = new Float32Array(count * value.length);
    for (let i = 0; i < count; i++) array.set(value, i * value.length);
    copy.setAttribute(name, new BufferAttribute(array, value.length));
  }
  return copy;
}

/**
 * One geometry holding copies of all the pieces in place, so that they draw
 * in one call. Only positions and normals are kept (the scene's materials use
 * no textures), plus the pieces' constant attributes, which every piece must
 * give alike.
 */
export function mergePieces(pieces: readonly PlacedPiece[]): BufferGeometry {
  if (pieces.length === 0) throw new Error("nothing to merge");
  const prepared = pieces.map(prepare);
  const merged = mergeGeometries(prepared);
  if (!merged) throw new Error("pieces with different attributes cannot be merged");
  merged.computeBoundingSphere();
  return merged;
}
