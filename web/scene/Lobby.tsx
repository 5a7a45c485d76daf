import { storeyMark } from "./building/storeyPasses";
import type { ReactNode } from "react";
import { companyName } from "../core/format";
import { useAppStore } from "../core/store";
import { nameSignSpan, wallSigns } from "./floorPlan";
import { MergedParts } from "./furniture/MergedParts";
import { part, placeParts, type PartSpec } from "./furniture/partSpec";
import { plantParts } from "./furniture/pieces";
import { box, plane } from "./geometries";
import { MaterialScope } from "./MaterialScope";
import { palette } from "./palette";
import { TextSign } from "./TextSign";

const lobbyPlants: readonly [number, number][] = [
  [-2.4, -3.45],
  [4.6, -3.3],
  [5.2, 3],
];

function receptionParts(): PartSpec[] {
  return [
    part(box(3, 1.1, 0.6), palette.wood, { position: [0, 0.55, 0], receive: true }),
    part(box(3.1, 0.05, 0.7), palette.woodDark, { position: [0, 1.12, 0] }),
    part(box(0.6, 1.1, 0.9), palette.wood, { position: [1.25, 0.55, -0.7], receive: true }),
  ];
}

/** The lobby's parts never change: one list for the page's life. */
const lobbyParts: readonly PartSpec[] = [
  part(box(12, 0.2, 8), "#B9B1A1", { position: [0, -0.11, 0], cast: false, receive: true }),
  part(plane(11.9, 7.9), "#D8D1C2", { rotation: [-Math.PI / 2, 0, 0], cast: false, receive: true }),
  part(box(12, 2.2, 0.15), palette.wall, { position: [0, 1.1, -3.925], receive: true }),
  part(box(0.15, 2.2, 8), palette.wall, { position: [-5.925, 1.1, 0], receive: true }),
  ...placeParts(receptionParts(), [1.2, 0, -1.6]),
  part(plane(3, 1.6), "#1D9E75", { position: [1.2, 0.005, 2.4], rotation: [-Math.PI / 2, 0, 0], cast: false, receive: true }),
  ...lobbyPlants.flatMap(([x, z]) => placeParts(plantParts(), [x, 0, z])),
];

/** The ground level: reception, rug, plants and the company's name on the wall. */
export function Lobby({ content, position, visible }: { content?: ReactNode; position?: [number, number, number]; visible?: boolean }) {
  const name = useAppStore((state) => companyName(state.setup));
  const span = nameSignSpan(false);
  return (
    <group name="lobby" userData={storeyMark} position={position} visible={visible}>
      <MaterialScope>
        <MergedParts parts={lobbyParts} />
        {/* Where the storey above leaves the wall in sight, as the floors' names. */}
        <TextSign text={name} color={palette.dark} weight={700} height={0.4} fitWidth={span.width} position={[span.x, wallSigns.nameY, -3.83]} />
        {content}
      </MaterialScope>
    </group>
  );
}
