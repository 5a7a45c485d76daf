import { useFrame } from "@react-three/fiber";
import { useMemo, useRef } from "react";
import type { Group } from "three";
import { MergedParts } from "../furniture/MergedParts";
import { Part } from "../furniture/Part";
import { part } from "../furniture/partSpec";
import { box } from "../geometries";
import { MaterialScope } from "../MaterialScope";
import { palette } from "../palette";
import { cabinStep } from "./buildingLayout";

const glass = { transparent: true, opacity: 0.25 };
const postCorners: readonly [number, number][] = [
  [0.7, 0.7],
  [0.7, -0.7],
  [-0.7, 0.7],
  [-0.7, -0.7],
];

/** The shaft's metal frame: four corner posts and a bar above every stop, none casting shadows. */
function frameParts(height: number, stops: readonly number[]) {
  return [
    ...postCorners.map(([x, z]) => part(box(0.1, height, 0.1), palette.metal, { position: [x, height / 2, z], cast: false })),
    ...stops.map((stop) => part(box(1.4, 0.1, 0.1), palette.metal, { position: [0, stop + 2.15, 0.7], cast: false })),
  ];
}

/** The shaft in the back corner, glass towards the floor, with a cabin that eases to its target height. */
export function ElevatorShaft({ height, cabinTarget, stops, position }: { height: number; cabinTarget: number; stops: readonly number[]; position: [number, number, number] }) {
  const cabin = useRef<Group>(null);
  const cabinY = useRef<number | null>(null);
  const target = useRef(cabinTarget);
  target.current = cabinTarget;
  const stopsKey = stops.join(",");
  // The stops are compared by value: the building hands over a new list on every change.
  const frame = useMemo(() => frameParts(height, stops), [height, stopsKey]);

  useFrame((state, delta) => {
    if (!cabin.current) return;
    const y = cabinY.current === null ? target.current : cabinStep(cabinY.current, target.current, delta);
    cabinY.current = y;
    cabin.current.position.y = y;
    if (y !== target.current) state.invalidate();
  });

  return (
    <group name="elevator" position={position}>
      <MaterialScope>
        <MergedParts parts={frame} />
        <Part geometry={box(0.02, height, 1.4)} color="#BFD8E2" extras={glass} position={[0.7, height / 2, 0]} cast={false} />
        <group ref={cabin} name="cabin" position={[0, cabinTarget, 0]}>
          <Part geometry={box(1.24, 0.06, 1.24)} color={palette.dark} position={[0, 0.03, 0]} cast={false} receive />
          <Part geometry={box(1.24, 0.06, 1.24)} color={palette.dark} position={[0, 2.1, 0]} />
          <Part geometry={box(1.24, 2.1, 0.04)} color={palette.selection} position={[0, 1.05, -0.6]} cast={false} />
        </group>
      </MaterialScope>
    </group>
  );
}
