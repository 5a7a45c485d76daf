import { useFrame, type ThreeElements } from "@react-three/fiber";
import { useMemo, useRef, type ReactNode } from "react";
import type { Group } from "three";
import type { Agent, Floor } from "../core/records";
import { AgentActor } from "./actor/AgentActor";
import { createDimMemory, dimFloor } from "./dimFloor";
import { litMonitors, workstationCount } from "./floorPlan";
import { floorTint } from "./floorTint";
import { CoffeeTable } from "./furniture/CoffeeTable";
import { Part } from "./furniture/Part";
import { Plant } from "./furniture/Plant";
import { Workstation } from "./furniture/Workstation";
import { box, plane } from "./geometries";
import { LogoPlane } from "./LogoPlane";
import { MaterialScope } from "./MaterialScope";
import { coffeeTableSpot, deskSpots, palette, plantSpots } from "./palette";
import { TextSign } from "./TextSign";

type GroupEvents = Pick<ThreeElements["group"], "onClick" | "onDoubleClick">;

export type FloorViewProps = GroupEvents & {
  floor: Floor;
  agents?: readonly Agent[];
  /** Fade level, 0 (solid) to 1 (invisible). */
  dim?: number;
  /** Whether the figures show hit areas, badges and labels. */
  overlays?: boolean;
  /** Visitor figures standing on this storey. */
  content?: ReactNode;
  position?: [number, number, number];
  visible?: boolean;
};

const pillarSpots: readonly [number, number][] = [
  [-5.86, -3.86],
  [5.86, -3.86],
  [-5.86, 3.86],
];

/** The shell of a storey: slab, tinted surface, two walls, base stripes and pillars. */
function StoreyShell({ color }: { color: string }) {
  return (
    <>
      <Part name="slab" geometry={box(12, 0.2, 8)} color={color} position={[0, -0.11, 0]} cast={false} receive />
      <Part name="surface" geometry={plane(11.9, 7.9)} color={floorTint(color)} rotation={[-Math.PI / 2, 0, 0]} cast={false} receive />
      <Part geometry={box(12, 2.2, 0.15)} color={palette.wall} position={[0, 1.1, -3.925]} cast={false} receive />
      <Part geometry={box(0.15, 2.2, 8)} color={palette.wall} position={[-5.925, 1.1, 0]} cast={false} receive />
      <Part geometry={box(12, 0.12, 0.02)} color={color} position={[0, 0.06, -3.84]} />
      <Part geometry={box(0.02, 0.12, 8)} color={color} position={[-5.84, 0.06, 0]} />
      {pillarSpots.map(([x, z]) => (
        <Part key={`${x}:${z}`} geometry={box(0.32, 2.2, 0.32)} color={palette.wall} position={[x, 1.1, z]} receive />
      ))}
    </>
  );
}

/**
 * One storey of a project in its own space: the origin at the centre of its
 * floor surface, walls at the back (z = -4) and on the x = -6 side. It fades
 * towards `dim` every frame; its materials belong to it alone.
 */
export function FloorView({ floor, agents = [], dim = 0, overlays = true, content, position, visible, onClick, onDoubleClick }: FloorViewProps) {
  const group = useRef<Group>(null);
  const memory = useMemo(createDimMemory, []);
  const dimTarget = useRef(dim);
  dimTarget.current = dim;
  useFrame((_, delta) => {
    if (group.current) dimFloor(group.current, dimTarget.current, delta, memory);
  });

  const count = workstationCount(agents);
  const litKey = litMonitors(agents, count).map(Number).join("");
  const { color, name, logo } = floor;
  // The furniture changes only with the floor's look and the lit monitors, so
  // an agent's walk or badge never draws the room again.
  const room = useMemo(
    () => (
      <>
        <StoreyShell color={color} />
        <TextSign text={name} color={color} weight={700} height={0.42} position={[0, 1.6, -3.83]} />
        {logo ? <LogoPlane source={logo} position={[-3.4, 1.45, -3.82]} /> : null}
        {deskSpots.slice(0, litKey.length).map((spot, i) => (
          <Workstation key={i} name={`desk:${i}`} monitorOn={litKey[i] === "1"} position={[spot.x, 0, spot.z]} />
        ))}
        <CoffeeTable position={[coffeeTableSpot.x, 0, coffeeTableSpot.z]} />
        {plantSpots.map((spot) => (
          <Plant key={`${spot.x}:${spot.z}`} position={[spot.x, 0, spot.z]} />
        ))}
      </>
    ),
    [color, name, logo, litKey],
  );

  return (
    <group ref={group} name={`floor:${floor.id}`} position={position} visible={visible} onClick={onClick} onDoubleClick={onDoubleClick}>
      <MaterialScope>
        {room}
        {agents.map((agent) => (
          <AgentActor key={agent.id} agent={agent} overlays={overlays} />
        ))}
        {content}
      </MaterialScope>
    </group>
  );
}
