import type { ThreeElements } from "@react-three/fiber";
import { cylinder, icosahedron } from "../geometries";
import { palette } from "../palette";
import { Part } from "./Part";

export function Plant(placement: Omit<ThreeElements["group"], "ref" | "children">) {
  return (
    <group {...placement}>
      <Part geometry={cylinder(0.22, 0.17, 0.44, 8)} color={palette.pot} position={[0, 0.22, 0]} receive />
      <Part geometry={icosahedron(0.26)} color={palette.plant} position={[0, 0.78, 0]} />
      <Part geometry={icosahedron(0.2)} color={palette.plantDark} position={[0.16, 0.62, 0.06]} />
      <Part geometry={icosahedron(0.2)} color={palette.plant} position={[-0.14, 0.66, -0.06]} />
      <Part geometry={icosahedron(0.17)} color={palette.plantDark} position={[0.02, 0.98, -0.04]} />
    </group>
  );
}
