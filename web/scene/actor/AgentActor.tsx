import { Html } from "@react-three/drei";
import { useFrame } from "@react-three/fiber";
import { memo, useEffect, useLayoutEffect, useRef, useState } from "react";
import type { Group } from "three";
import { useShallow } from "zustand/react/shallow";
import type { Agent } from "../../core/records";
import { roleIcon, roleLabel } from "../../core/roles";
import { appStore, useAppStore } from "../../core/store";
import { AvatarFigure, type PoseSource } from "../avatar/AvatarFigure";
import { detailFor } from "../avatar/figureGeometry";
import { storeyOf } from "../building/storeyPasses";
import { useRequestFrame } from "../frameDemand";
import { inView } from "../inView";
import { lively, strollingDemand } from "../restingPace";
import { ActorMotion, browserTimers, type ActorInputs } from "./actorMotion";
import type { CoffeeClaims } from "./coffeeClaims";
import { chooseBadge } from "./badges";
import { hitAreaGeometry, hitAreaMaterial } from "./hitArea";
import { newestAgentMessage } from "../../core/agentMessages";
import { SelectionRing } from "./SelectionRing";
import { useFigurePointer } from "./useFigurePointer";
import { motion as timing, spotPosition, stateToPose } from "./spots";
import { StatusBadge } from "./StatusBadge";
import { useFresh } from "./useFresh";
import "../scene.css";

function useAgentCues(agentId: string) {
  return useAppStore(
    useShallow((state) => ({
      selected: state.selectedAgentId === agentId,
      arriving: Object.hasOwn(state.arriving, agentId),
      tool: Object.hasOwn(state.toolFlash, agentId) ? state.toolFlash[agentId] : undefined,
      visitDesk: Object.hasOwn(state.visiting, agentId) ? state.visiting[agentId] : null,
      message: newestAgentMessage(state.messages, agentId),
    })),
  );
}

function NameLabel({ agent, selected, height }: { agent: Agent; selected: boolean; height: number }) {
  const roles = useAppStore((state) => state.roles);
  return (
    <Html position={[0, height, 0]} center zIndexRange={[30, 0]} pointerEvents="none">
      <div className={`figure-label agent${selected ? " selected" : ""}`} data-owner={agent.id}>
        {roleIcon(roles, agent.role)} {agent.name} <span className="lighter">· {roleLabel(roles, agent.role)}</span>
      </div>
    </Html>
  );
}

/**
 * One agent on its storey: walks between its chair, its stand spot, a
 * colleague's desk, the coffee point and the elevator, shows its state in its
 * pose and one badge, and is selected by a click. Position, heading and pose
 * change every frame through refs; React draws it again only when its
 * agent, its store cues, its hover or its seated-or-not change. While it
 * walks or turns in view it asks for frames at its pace (ActorMotion.pace).
 */
export const AgentActor = memo(function AgentActor({
  agent,
  overlays = true,
  coffeeClaims,
}: {
  agent: Agent;
  overlays?: boolean;
  /** The places at the storey's coffee table, shared with the other actors of the storey. */
  coffeeClaims?: CoffeeClaims;
}) {
  const cues = useAgentCues(agent.id);
  const inputs: ActorInputs = {
    state: agent.state,
    status: agent.status,
    deskIndex: agent.deskIndex,
    visitDesk: cues.visitDesk,
    arriving: cues.arriving,
  };
  const latestInputs = useRef(inputs);
  latestInputs.current = inputs;

  const group = useRef<Group>(null);
  const motion = useRef<ActorMotion | null>(null);
  const [initialSpot] = useState(() => spotPosition(inputs.arriving ? { kind: "elevator" } : { kind: "seat", desk: inputs.deskIndex }));
  const poseSource = useRef<PoseSource>({ current: inputs.arriving ? "standing" : stateToPose(agent.state) }).current;
  const [seated, setSeated] = useState(!inputs.arriving);
  const seatedRef = useRef(seated);
  const { hovered, onClick, onPointerOver, onPointerOut } = useFigurePointer(overlays, () =>
    appStore.getState().selectAgent(agent.id),
  );

  useLayoutEffect(() => {
    const { markArrived, clearVisit } = appStore.getState();
    const actor = new ActorMotion(
      latestInputs.current,
      browserTimers,
      {
        arrived: () => markArrived(agent.id),
        visitOver: () => clearVisit(agent.id),
      },
      coffeeClaims,
    );
    motion.current = actor;
    if (group.current) group.current.userData.motion = actor;
    return () => {
      actor.dispose();
      motion.current = null;
    };
  }, [agent.id, coffeeClaims]);

  const { state, status, deskIndex } = agent;
  const { visitDesk, arriving } = cues;
  useEffect(() => {
    motion.current?.update({ state, status, deskIndex, visitDesk, arriving });
  }, [state, status, deskIndex, visitDesk, arriving]);

  const requestFrame = useRequestFrame();
  useFrame((state, delta) => {
    const actor = motion.current;
    const node = group.current;
    if (!actor || !node) return;
    actor.step(delta);
    node.position.set(actor.x, 0, actor.z);
    node.rotation.y = actor.heading;
    poseSource.current = actor.pose();
    const pace = actor.pace();
    if (pace !== "still" && inView(node, state.camera)) requestFrame(pace === "lively" ? lively : strollingDemand(detailFor(state.camera)), storeyOf(node));
    const nowSeated = actor.seated();
    if (nowSeated !== seatedRef.current) {
      seatedRef.current = nowSeated;
      setSeated(nowSeated);
    }
  });

  const toolFresh = useFresh(cues.tool?.ts, timing.toolBadgeMs);
  const messageFresh = useFresh(cues.message?.id, timing.bubbleMs);
  const badge = chooseBadge({
    state: agent.state,
    freshTool: toolFresh && cues.tool ? cues.tool.tool : null,
    freshMessage: messageFresh && cues.message ? cues.message.text : null,
  });

  const highlighted = overlays && (cues.selected || hovered);
  const labelBase = seated ? 1.38 : 1.62;

  return (
    <group ref={group} name={`agent:${agent.id}`} position={[initialSpot.x, 0, initialSpot.z]}>
      <AvatarFigure look={agent.look} pose={poseSource.current} poseSource={poseSource} />
      {overlays ? (
        <>
          <mesh
            name="hit-area"
            geometry={hitAreaGeometry}
            material={hitAreaMaterial}
            position={[0, 0.65, 0]}
            onClick={onClick}
            onPointerOver={onPointerOver}
            onPointerOut={onPointerOut}
          />
          {highlighted ? <SelectionRing faint={!cues.selected} /> : null}
          {badge ? <StatusBadge badge={badge} height={labelBase + (highlighted ? 0.55 : 0.25)} owner={agent.id} /> : null}
          {highlighted ? <NameLabel agent={agent} selected={cues.selected} height={labelBase + 0.12} /> : null}
        </>
      ) : null}
    </group>
  );
});
