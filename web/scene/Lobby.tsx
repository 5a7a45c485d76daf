import type { ReactNode } from "react";
import { companyName } from "../core/format";
import { useAppStore } from "../core/store";
import { Part } from "./furniture/Part";
import { Plant } from "./furniture/Plant";
import { box, plane } from "./geometries";
import { MaterialScope } from "./MaterialScope";
import { palette } from "./palette";
import { TextSign } from "./TextSign";

const lobbyPlants: readonly [number, number][] = [
  [-2.4, -3.45],
  [4.6, -3.3],
  [5.2, 3],
];

/** The ground level: reception, rug, plants and the company's name on the wall. */
export function Lobby({ content, position, visible }: { content?: ReactNode; position?: [number, number, number]; visible?: boolean }) {
  const name = useAppStore((state) => companyName(state.setup));
  return (
    <group name="lobby" position={position} visible={visible}>
      <MaterialScope>
        <Part geometry={box(12, 0.2, 8)} color="#B9B1A1" position={[0, -0.11, 0]} cast={false} receive />
        <Part geometry={plane(11.9, 7.9)} color="#D8D1C2" rotation={[-Math.PI / 2, 0, 0]} cast={false} receive />
        <Part geometry={box(12, 2.2, 0.15)} color={palette.wall} position={[0, 1.1, -3.925]} receive />
        <Part geometry={box(0.15, 2.2, 8)} color={palette.wall} position={[-5.925, 1.1, 0]} receive />
        <TextSign text={name} color={palette.dark} weight={700} height={0.4} position={[0.8, 1.6, -3.83]} />
        <group name="reception" position={[1.2, 0, -1.6]}>
          <Part geometry={box(3, 1.1, 0.6)} color={palette.wood} position={[0, 0.55, 0]} receive />
          <Part geometry={box(3.1, 0.05, 0.7)} color={palette.woodDark} position={[0, 1.12, 0]} />
          <Part geometry={box(0.6, 1.1, 0.9)} color={palette.wood} position={[1.25, 0.55, -0.7]} receive />
        </group>
        <Part geometry={plane(3, 1.6)} color="#1D9E75" position={[1.2, 0.005, 2.4]} rotation={[-Math.PI / 2, 0, 0]} cast={false} receive />
        {lobbyPlants.map(([x, z]) => (
          <Plant key={`${x}:${z}`} position={[x, 0, z]} />
        ))}
        {content}
      </MaterialScope>
    </group>
  );
}
