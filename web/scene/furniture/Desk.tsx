import type { ThreeElements } from "@react-three/fiber";
import { box } from "../geometries";
import { palette } from "../palette";
import { Part } from "./Part";

export function Desk(placement: Omit<ThreeElements["group"], "ref" | "children">) {
  return (
    <group {...placement}>
      <Part geometry={box(1.4, 0.06, 0.7)} color={palette.wood} position={[0, 0.72, 0]} receive />
      {[1, -1].map((side) => (
        <Part key={side} geometry={box(0.07, 0.69, 0.6)} color={palette.woodDark} position={[side * 0.63, 0.345, 0]} />
      ))}
    </group>
  );
}
