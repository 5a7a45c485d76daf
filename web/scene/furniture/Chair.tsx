import type { ThreeElements } from "@react-three/fiber";
import { box, cylinder } from "../geometries";
import { palette } from "../palette";
import { Part } from "./Part";

type Placement = Omit<ThreeElements["group"], "ref" | "children">;

export function Chair({ color = "#4A5560", ...placement }: Placement & { color?: string }) {
  return (
    <group {...placement}>
      <Part geometry={box(0.5, 0.08, 0.48)} color={color} position={[0, 0.42, 0]} receive />
      <Part geometry={box(0.48, 0.5, 0.07)} color={color} position={[0, 0.76, -0.27]} />
      <Part geometry={cylinder(0.035, 0.035, 0.36, 8)} color={palette.metal} position={[0, 0.23, 0]} />
      <Part geometry={cylinder(0.26, 0.28, 0.06, 10)} color={palette.metal} position={[0, 0.03, 0]} receive />
    </group>
  );
}
