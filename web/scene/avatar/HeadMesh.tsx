import type { Material } from "three";
import { capsule, roundedBox, sphere } from "../geometries";
import { headShapeOf, headSpecs } from "./headSpecs";

/** The head above the neck joint: its bottom rests on the joint, its top at the shape's `topY`. */
export function HeadMesh({ shape, material }: { shape: string; material: Material }) {
  const drawn = headShapeOf(shape);
  const spec = headSpecs[drawn];
  const geometry =
    drawn === "box"
      ? roundedBox(2 * spec.halfW, spec.topY, 0.44, 0.07)
      : drawn === "tall"
        ? capsule(spec.halfW, spec.topY - 2 * spec.halfW, 4, 10)
        : sphere(spec.halfW, 12, 9);
  return <mesh name="head" geometry={geometry} material={material} position={[0, spec.centerY, 0]} castShadow />;
}
