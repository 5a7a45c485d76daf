import type { ThreeElements } from "@react-three/fiber";
import { box } from "../geometries";
import { Part } from "./Part";

export function Keyboard(placement: Omit<ThreeElements["group"], "ref" | "children">) {
  return (
    <group {...placement}>
      <Part geometry={box(0.44, 0.024, 0.15)} color="#E6E2D8" position={[0, 0.012, 0]} receive />
    </group>
  );
}
