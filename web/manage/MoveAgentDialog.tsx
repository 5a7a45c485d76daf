import { useShallow } from "zustand/react/shallow";
import { shownFloorColor } from "../core/floorColor";
import { sendCommand } from "../core/link";
import { roleIcon, roleLabel } from "../core/roles";
import { useAppStore } from "../core/store";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";
import { floorChoices, headCounts, occupancy } from "./agentForm";
import "../controls/fields.css";
import "./agents.css";

interface MoveAgentDialogProps {
  agentId: string;
  onClose(): void;
}

/** "Mover de piso": the other active floors, those with a free desk to choose. */
export function MoveAgentDialog({ agentId, onClose }: MoveAgentDialogProps) {
  const agent = useAppStore((s) => (Object.hasOwn(s.agents, agentId) ? s.agents[agentId] : undefined));
  const floors = useAppStore((s) => s.floors);
  const counts = useAppStore(useShallow((s) => headCounts(s.agents)));
  const roles = useAppStore((s) => s.roles);
  const delivery = useDelivery();
  if (!agent) {
    return (
      <div className="dialog-body">
        <p className="dialog-muted">Ese agente ya no existe.</p>
      </div>
    );
  }
  const here = Object.hasOwn(floors, agent.floorId) ? floors[agent.floorId].name : "—";
  const others = floorChoices(floors, counts).filter((choice) => choice.floor.id !== agent.floorId);

  return (
    <>
      <div className="dialog-body">
        <div className="move-agent">
          <span className="move-agent-avatar" style={{ background: agent.look.bodyColor }} aria-hidden="true">
            <span className="move-agent-face" style={{ background: agent.look.skinTone }} />
          </span>
          <div>
            <strong>{agent.name}</strong>
            <div className="move-agent-role">
              {`${roleIcon(roles, agent.role)} ${roleLabel(roles, agent.role)} · ahora en ${here}`}
            </div>
          </div>
        </div>
        {others.length === 0 ? (
          <p className="dialog-muted">No hay otros pisos activos.</p>
        ) : (
          <div className="floor-buttons">
            {others.map((choice) => (
              <button
                key={choice.floor.id}
                type="button"
                className="floor-button"
                disabled={choice.full || delivery.sending}
                onClick={() => delivery.deliver(sendCommand("moveAgent", agent.id, choice.floor.id), onClose)}
              >
                <span className="floor-dot" style={{ background: shownFloorColor(choice.floor) }} aria-hidden="true" />
                <strong>{choice.floor.name}</strong>
                <span className="floor-button-count">{occupancy(choice)}</span>
              </button>
            ))}
          </div>
        )}
        <DeliveryFailure failure={delivery.failure} />
      </div>
      <div className="dialog-buttons">
        <button type="button" className="btn" onClick={onClose}>
          Cancelar
        </button>
      </div>
    </>
  );
}
