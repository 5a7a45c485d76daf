import { storeyMark } from "./building/storeyPasses";
import { useFrame, useThree, type ThreeElements } from "@react-three/fiber";
import { useEffect, useMemo, useRef, type ReactNode } from "react";
import type { Group } from "three";
import type { Agent, Floor } from "../core/records";
import { shownFloorColor } from "../core/floorColor";
import { floorLogo } from "../core/logo";
import { AgentActor } from "./actor/AgentActor";
import { CoffeeClaims } from "./actor/coffeeClaims";
import { createDimMemory, dimFloor } from "./dimFloor";
import { litMonitors, nameSignSpan, wallSigns, workstationCount } from "./floorPlan";
import { floorTint } from "./floorTint";
import { MergedParts } from "./furniture/MergedParts";
import { MonitorScreen } from "./furniture/MonitorScreen";
import { Part } from "./furniture/Part";
import { part, placeParts, type PartSpec } from "./furniture/partSpec";
import { coffeeTableParts, plantParts, workstationLayout, workstationParts } from "./furniture/pieces";
import { box, plane } from "./geometries";
import { LogoPlane } from "./LogoPlane";
import { useLogoPicture } from "./logoPictures";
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

/** The shell of a storey but its walls and their base stripes: slab, tinted surface and pillars. */
function storeyShellParts(color: string): PartSpec[] {
  return [
    part(box(12, 0.2, 8), color, { position: [0, -0.11, 0], cast: false, receive: true }),
    part(plane(11.9, 7.9), floorTint(color), { rotation: [-Math.PI / 2, 0, 0], cast: false, receive: true }),
    ...pillarSpots.map(([x, z]) => part(box(0.32, 2.2, 0.32), palette.wall, { position: [x, 1.1, z], receive: true })),
  ];
}

/** Everything on a storey that stands still but its walls and stripes: shell, workstations, coffee point and plants. */
function stillParts(color: string, workstations: number): PartSpec[] {
  return [
    ...storeyShellParts(color),
    ...deskSpots.slice(0, workstations).flatMap((spot) => placeParts(workstationParts(), [spot.x, 0, spot.z])),
    ...placeParts(coffeeTableParts(), [coffeeTableSpot.x, 0, coffeeTableSpot.z]),
    ...plantSpots.flatMap((spot) => placeParts(plantParts(), [spot.x, 0, spot.z])),
  ];
}

/**
 * One storey of a project in its own space: the origin at the centre of its
 * floor surface, walls at the back (z = -4) and on the x = -6 side. It fades
 * towards `dim` every frame; its materials belong to it alone.
 */
export function FloorView({ floor, agents = [], dim = 0, overlays = true, content, position, visible, onClick, onDoubleClick }: FloorViewProps) {
  const group = useRef<Group>(null);
  const memory = useMemo(createDimMemory, []);
  const coffeeClaims = useMemo(() => new CoffeeClaims(), []);
  const dimTarget = useRef(dim);
  dimTarget.current = dim;
  const invalidate = useThree((state) => state.invalidate);
  // The fade runs in the frames drawn from the next one on.
  useEffect(() => invalidate(), [dim, invalidate]);
  useFrame((state, delta) => {
    if (group.current && dimFloor(group.current, dimTarget.current, delta, memory) !== dimTarget.current) state.invalidate();
  });

  const count = workstationCount(agents);
  const litKey = litMonitors(agents, count).map(Number).join("");
  const color = shownFloorColor(floor);
  const name = floor.name;
  // The name gives way only to a logo the wall actually draws.
  const logo = useLogoPicture(floorLogo(floor));
  const still = useMemo(() => stillParts(color, count), [color, count]);
  const signSpan = nameSignSpan(logo !== null);
  // The furniture changes only with the floor's look and the lit monitors, so
  // an agent's walk or badge never draws the room again.
  const room = useMemo(
    () => (
      <>
        <MergedParts parts={still} />
        {/* The walls and their stripes stay meshes of their own: a faded storey is drawn back to front mesh by mesh, and they must come first. */}
        <Part geometry={box(12, 2.2, 0.15)} color={palette.wall} position={[0, 1.1, -3.925]} cast={false} receive />
        <Part geometry={box(0.15, 2.2, 8)} color={palette.wall} position={[-5.925, 1.1, 0]} cast={false} receive />
        <Part geometry={box(12, 0.12, 0.02)} color={color} position={[0, 0.06, -3.84]} />
        <Part geometry={box(0.02, 0.12, 8)} color={color} position={[-5.84, 0.06, 0]} />
        <TextSign text={name} color={color} weight={700} height={0.42} fitWidth={signSpan.width} position={[signSpan.x, wallSigns.nameY, -3.83]} />
        {logo ? <LogoPlane picture={logo} position={[wallSigns.logo.x, wallSigns.logo.y, -3.82]} /> : null}
        {deskSpots.slice(0, litKey.length).map((spot, i) => (
          <group key={i} name={`desk:${i}`} position={[spot.x, 0, spot.z]}>
            <group position={workstationLayout.desk}>
              <MonitorScreen on={litKey[i] === "1"} position={workstationLayout.monitor.position} rotation={[0, workstationLayout.monitor.turnY, 0]} />
            </group>
          </group>
        ))}
      </>
    ),
    [still, color, name, logo, litKey, signSpan.x, signSpan.width],
  );

  return (
    <group ref={group} name={`floor:${floor.id}`} userData={storeyMark} position={position} visible={visible} onClick={onClick} onDoubleClick={onDoubleClick}>
      <MaterialScope>
        {room}
        {agents.map((agent) => (
          <AgentActor key={agent.id} agent={agent} overlays={overlays} coffeeClaims={coffeeClaims} />
        ))}
        {content}
      </MaterialScope>
    </group>
  );
}
