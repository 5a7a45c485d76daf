import type { ThreeElements } from "@react-three/fiber";
import { box, cylinder } from "../geometries";
import { palette } from "../palette";
import { Part } from "./Part";

const carafeGlass = { transparent: true, opacity: 0.7 };
const machineLight = { emissive: palette.error, emissiveIntensity: 0.8 };

export function CoffeeTable(placement: Omit<ThreeElements["group"], "ref" | "children">) {
  return (
    <group {...placement}>
      <Part geometry={cylinder(0.45, 0.45, 0.05, 12)} color={palette.wood} position={[0, 1.05, 0]} receive />
      <Part geometry={cylinder(0.05, 0.05, 1.02, 8)} color={palette.metal} position={[0, 0.52, 0]} />
      <Part geometry={cylinder(0.3, 0.3, 0.04, 12)} color={palette.metal} position={[0, 0.02, 0]} cast={false} receive />
      <group position={[-0.12, 1.075, -0.1]}>
        <Part geometry={box(0.24, 0.34, 0.22)} color={palette.dark} position={[0, 0.17, 0]} />
        <Part geometry={cylinder(0.07, 0.06, 0.14, 10)} color="#9FC4D8" extras={carafeGlass} position={[0, 0.1, 0.07]} />
        <Part geometry={box(0.03, 0.03, 0.01)} color={palette.error} extras={machineLight} position={[0.08, 0.28, 0.115]} cast={false} />
      </group>
      <Part geometry={cylinder(0.04, 0.035, 0.08, 8)} color={palette.selection} position={[0.2, 1.11, 0.1]} />
      <Part geometry={cylinder(0.04, 0.035, 0.08, 8)} color={palette.wall} position={[0.12, 1.11, 0.25]} />
    </group>
  );
}
