import type { ThreeEvent } from "@react-three/fiber";
import { memo, useCallback, useMemo } from "react";
import { useShallow } from "zustand/react/shallow";
import { activeFloorsByLevel } from "../../core/floors";
import type { Agent, Floor, Visitor } from "../../core/records";
import { appStore, useAppStore } from "../../core/store";
import { VisitorFigure } from "../actor/VisitorFigure";
import { FloorView } from "../FloorView";
import { Lobby } from "../Lobby";
import { RoofSign } from "../RoofSign";
import { agentsByFloor, listEqual, shaftLayout, shaftSpot, storeyDim, storeyHeight, visitorsByStorey } from "./buildingLayout";
import { ElevatorShaft } from "./ElevatorShaft";

const noAgents: Agent[] = [];
const noVisitors: Visitor[] = [];

function VisitorGroup({ visitors, overlays }: { visitors: readonly Visitor[]; overlays: boolean }) {
  return (
    <>
      {visitors.map((visitor, index) => (
        <VisitorFigure key={visitor.id} visitor={visitor} index={index} overlays={overlays} />
      ))}
    </>
  );
}

interface StoreyProps {
  floor: Floor;
  storey: number;
  agents: readonly Agent[];
  visitors: readonly Visitor[];
  dim: number;
  shown: boolean;
  interactive: boolean;
}

/** One floor of the stack; drawn again only when its own floor, agents, visitors or view state change. */
const Storey = memo(
  function Storey({ floor, storey, agents, visitors, dim, shown, interactive }: StoreyProps) {
    const floorId = floor.id;
    const onClick = useCallback(
      (event: ThreeEvent<MouseEvent>) => {
        event.stopPropagation();
        appStore.getState().selectFloor(floorId);
      },
      [floorId],
    );
    const onDoubleClick = useCallback(
      (event: ThreeEvent<MouseEvent>) => {
        event.stopPropagation();
        appStore.getState().enterFloor(floorId);
      },
      [floorId],
    );
    return (
      <FloorView
        floor={floor}
        agents={agents}
        dim={dim}
        overlays={interactive}
        visible={shown}
        position={[0, storeyHeight * storey, 0]}
        onClick={interactive ? onClick : undefined}
        onDoubleClick={interactive ? onDoubleClick : undefined}
        content={visitors.length > 0 ? <VisitorGroup visitors={visitors} overlays={interactive} /> : null}
      />
    );
  },
  (a, b) =>
    a.floor === b.floor &&
    a.storey === b.storey &&
    a.dim === b.dim &&
    a.shown === b.shown &&
    a.interactive === b.interactive &&
    listEqual(a.agents, b.agents) &&
    listEqual(a.visitors, b.visitors),
);

function openCreateFloor() {
  appStore.getState().openDialog({ kind: "createFloor" });
}

/**
 * The whole building: the lobby, one storey per active floor stacked 3 units
 * apart, the free roof plate, the elevator and the visitors. In the floor
 * view only the selected storey is shown; in the cut view the floors that
 * are not selected fade.
 */
export function BuildingScene() {
  const floors = useAppStore(useShallow((state) => activeFloorsByLevel(state.floors)));
  const agents = useAppStore(useShallow((state) => Object.values(state.agents).filter((agent) => agent.status !== "retired")));
  const visitors = useAppStore(useShallow((state) => Object.values(state.visitors)));
  const { cameraMode, selectedFloorId, elevatorLevel } = useAppStore(
    useShallow((state) => ({ cameraMode: state.cameraMode, selectedFloorId: state.selectedFloorId, elevatorLevel: state.elevatorLevel })),
  );

  const byFloor = useMemo(() => agentsByFloor(agents), [agents]);
  const activeIds = useMemo(() => new Set(floors.map((floor) => floor.id)), [floors]);
  const visitorGroups = useMemo(() => visitorsByStorey(visitors, activeIds), [visitors, activeIds]);

  const selectedIndex = floors.findIndex((floor) => floor.id === selectedFloorId);
  const floorView = cameraMode === "floor" && selectedIndex >= 0;
  const shownStorey = floorView ? selectedIndex + 1 : null;
  const shaft = shaftLayout(floors.length, shownStorey, elevatorLevel);

  return (
    <group name="building">
      <Lobby visible={!floorView} content={<VisitorGroup visitors={visitorGroups.get(null) ?? noVisitors} overlays={!floorView} />} />
      {floors.map((floor, i) => {
        const selected = floor.id === selectedFloorId;
        return (
          <Storey
            key={floor.id}
            floor={floor}
            storey={i + 1}
            agents={byFloor.get(floor.id) ?? noAgents}
            visitors={visitorGroups.get(floor.id) ?? noVisitors}
            dim={storeyDim(floor.id, floorView, selectedFloorId)}
            shown={!floorView || selected}
            interactive={!floorView || selected}
          />
        );
      })}
      <RoofSign position={[0, storeyHeight * (floors.length + 1), 0]} visible={!floorView} overlays={!floorView} onCreate={openCreateFloor} />
      <ElevatorShaft position={[shaftSpot.x, shaft.base, shaftSpot.z]} height={shaft.height} stops={shaft.stops} cabinTarget={shaft.cabinTarget} />
    </group>
  );
}
