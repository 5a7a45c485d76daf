import type { Agent } from "../../core/records";
import { AvatarFigure } from "../avatar/AvatarFigure";
import { spotPosition, stateToPose } from "./spots";

/** One agent on its storey. */
export function AgentActor({ agent }: { agent: Agent; overlays?: boolean }) {
  const seat = spotPosition({ kind: "seat", desk: agent.deskIndex });
  return (
    <group name={`agent:${agent.id}`} position={[seat.x, 0, seat.z]}>
      <AvatarFigure look={agent.look} pose={stateToPose(agent.state)} />
    </group>
  );
}
