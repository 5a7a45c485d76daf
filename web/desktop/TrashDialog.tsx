import { useShallow } from "zustand/react/shallow";
import { shownFloorColor } from "../core/floorColor";
import { sendCommand } from "../core/link";
import { roleIcon, roleLabel } from "../core/roles";
import { useAppStore } from "../core/store";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";
import { archivedFloors, retiredAgents } from "./safekeeping";
import "./safekeeping.css";

interface RestoreButtonProps {
  label: string;
  command: "restoreFloor" | "restoreAgent";
  id: string;
}

/** Brings one floor or agent back; the row says why when that does not go through. */
function RestoreButton({ label, command, id }: RestoreButtonProps) {
  const delivery = useDelivery();
  return (
    <>
      <button type="button" className="btn" disabled={delivery.sending} onClick={() => delivery.deliver(sendCommand(command, id))}>
        {label}
      </button>
      <DeliveryFailure failure={delivery.failure} />
    </>
  );
}

/** Archived floors and retired agents, each brought back with one press. Rows follow the store. */
export function TrashDialog() {
  const floors = useAppStore(useShallow((s) => archivedFloors(s.floors)));
  const agents = useAppStore(useShallow((s) => retiredAgents(s.agents, s.roster)));
  const allFloors = useAppStore((s) => s.floors);
  const roles = useAppStore((s) => s.roles);

  return (
    <div className="dialog-body safe-dialog trash-dialog">
      <p className="safe-muted">
        Archivar un piso o retirar un agente nunca borra su carpeta ni su historial: aquí se recuperan.
      </p>
      <h3>Pisos archivados</h3>
      {floors.length === 0 ? (
        <p className="safe-muted">Ninguno.</p>
      ) : (
        <ul className="trash-list">
          {floors.map((floor) => (
            <li key={floor.id} className="trash-row">
              <span className="safe-dot" style={{ background: shownFloorColor(floor) }} />
              <span className="trash-what">
                <b>{floor.name}</b> <code className="safe-muted safe-small">{floor.rootPath}</code>
              </span>
              <RestoreButton label="Restaurar" command="restoreFloor" id={floor.id} />
            </li>
          ))}
        </ul>
      )}
      <h3>Agentes retirados</h3>
      {agents.length === 0 ? (
        <p className="safe-muted">Ninguno.</p>
      ) : (
        <ul className="trash-list">
          {agents.map((agent) => (
            <li key={agent.id} className="trash-row">
              <span className="trash-what">
                {roleIcon(roles, agent.role)} <b>{agent.name}</b>{" "}
                <span className="safe-muted safe-small">
                  · {roleLabel(roles, agent.role)} · piso{" "}
                  {Object.hasOwn(allFloors, agent.floorId) ? allFloors[agent.floorId].name : "?"}
                </span>
              </span>
              <RestoreButton label="Recuperar" command="restoreAgent" id={agent.id} />
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
