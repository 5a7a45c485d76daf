import type { Material } from "three";
import { box, cylinder, dome, torus } from "../geometries";
import { headShapeOf, headSpecs } from "./headSpecs";

/** The accessory in the neck joint's space, fitted to the head shape; unknown accessories draw nothing. */
export function AccessoryMesh({ accessory, shape, material }: { accessory: string; shape: string; material: Material }) {
  const spec = headSpecs[headShapeOf(shape)];
  switch (accessory) {
    case "cap": {
      const crownHeight = spec.topY + 0.015 - spec.capY;
      return (
        <group name="accessory-cap">
          <mesh geometry={cylinder(spec.capRTop, spec.capR, crownHeight, 12)} material={material} position={[0, spec.capY + crownHeight / 2, 0]} castShadow />
          <mesh geometry={box(spec.capR * 1.15, 0.025, 0.17)} material={material} position={[0, spec.capY + 0.012, spec.capR + 0.05]} castShadow />
        </group>
      );
    }
    case "glasses":
      return (
        <group name="accessory-glasses">
          {[1, -1].map((side) => (
            <mesh key={side} geometry={torus(0.058, 0.011, 5, 14)} material={material} position={[side * 0.085, spec.eyeY, spec.eyeZ + 0.03]} castShadow />
          ))}
          <mesh geometry={box(0.06, 0.016, 0.016)} material={material} position={[0, spec.eyeY + 0.01, spec.eyeZ + 0.03]} castShadow />
        </group>
      );
    case "headphones": {
      const r = spec.halfW + 0.035;
      return (
        <group name="accessory-headphones">
          <mesh
            geometry={torus(r, 0.022, 5, 16, Math.PI)}
            material={material}
            position={[0, spec.centerY, 0]}
            scale={[1, (spec.topY - spec.centerY + 0.035) / r, 1]}
            castShadow
          />
          {[1, -1].map((side) => (
            <mesh key={side} geometry={box(0.065, 0.14, 0.13)} material={material} position={[side * (spec.halfW + 0.025), spec.centerY, 0]} castShadow />
          ))}
        </group>
      );
    }
    case "beanie":
      return (
        <group name="accessory-beanie" position={[0, spec.beanieY, 0]}>
          <mesh geometry={dome(spec.beanieR, 12, 6)} material={material} scale={[1, spec.beanieSY, 1]} castShadow />
          <mesh geometry={cylinder(spec.beanieR + 0.012, spec.beanieR + 0.012, 0.06, 12)} material={material} position={[0, 0.02, 0]} castShadow />
        </group>
      );
    default:
      return null;
  }
}
