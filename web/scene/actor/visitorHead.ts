import type { HeadShape } from "../../core/records";

const shapes: readonly HeadShape[] = ["round", "box", "tall"];

/** A visitor's head shape, fixed by its id: w = w × 31 + each character's first code unit, modulo 2^32. */
export function visitorHeadShape(id: string): HeadShape {
  let w = 0;
  for (const character of id) w = (Math.imul(w, 31) + character.charCodeAt(0)) >>> 0;
  return shapes[w % 3];
}
