import type { HeadShape } from "../../core/records";

/** Measures of a head shape, above the neck joint. */
export interface HeadSpec {
  centerY: number;
  topY: number;
  halfW: number;
  eyeY: number;
  eyeZ: number;
  capY: number;
  capR: number;
  capRTop: number;
  beanieY: number;
  beanieR: number;
  beanieSY: number;
}

export const headSpecs: Readonly<Record<HeadShape, HeadSpec>> = {
  round: { centerY: 0.26, topY: 0.52, halfW: 0.26, eyeY: 0.24, eyeZ: 0.24, capY: 0.39, capR: 0.24, capRTop: 0.18, beanieY: 0.27, beanieR: 0.275, beanieSY: 1 },
  box: { centerY: 0.23, topY: 0.46, halfW: 0.24, eyeY: 0.23, eyeZ: 0.22, capY: 0.36, capR: 0.3, capRTop: 0.27, beanieY: 0.2, beanieR: 0.345, beanieSY: 0.9 },
  tall: { centerY: 0.31, topY: 0.62, halfW: 0.21, eyeY: 0.3, eyeZ: 0.19, capY: 0.46, capR: 0.22, capRTop: 0.165, beanieY: 0.4, beanieR: 0.228, beanieSY: 1 },
};

/** The shape to draw: an unknown shape is drawn and measured as "round". */
export function headShapeOf(shape: string): HeadShape {
  return shape === "box" || shape === "tall" ? shape : "round";
}
