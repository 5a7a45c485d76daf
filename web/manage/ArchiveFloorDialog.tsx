import { useShallow } from "zustand/react/shallow";
import { shownFloorColor } from "../core/floorColor";
import { sendCommand } from "../core/link";
import { appStore, useAppStore } from "../core/store";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";
import { cancelledTasksLine, retiredAgentsLine } from "./floorForm";
import "../controls/fields.css";
import "./agents.css";

interface ArchiveFloorDialogProps {
  floorId: string;
  onClose(): void;
}

/** "Archivar piso": what archiving retires and cancels, and the button that does it. */
export function ArchiveFloorDialog({ floorId, onClose }: ArchiveFloorDialogProps) {
  const floor = useAppStore((s) => (Object.hasOwn(s.floors, floorId) ? s.floors[floorId] : undefined));
  const agentNames = useAppStore(
    useShallow((s) =>
      Object.values(s.agents)
        .filter((agent) => agent.floorId === floorId && agent.status !== "retired")
        .map((agent) => agent.name),
    ),
  );
  const openTasks = useAppStore(
    (s) =>
      Object.values(s.tasks).filter((task) => task.floorId === floorId && task.status !== "done" && task.status !== "cancelled")
        .length,
  );
  const delivery = useDelivery();
  if (!floor || floor.status === "archived") {
    return (
      <div className="dialog-body">
        <p className="dialog-muted">Ese piso ya está archivado.</p>
      </div>
    );
  }
  // The view turns back to the whole building only once the floor is really going.
  const archive = () => {
    if (delivery.sending) return;
    delivery.deliver(sendCommand("archiveFloor", floor.id), () => {
      const { selectFloor, setCameraMode } = appStore.getState();
      selectFloor(null);
      setCameraMode("cut");
      onClose();
    });
  };
  return (
    <>
      <div className="dialog-body">
        <p className="archive-intro">
          Vas a archivar el piso <strong style={{ color: shownFloorColor(floor) }}>{floor.name}</strong>. Deja de verse en el calvorna,
          pero su historial se conserva.
        </p>
        <ul className="archive-effects">
          <li>{retiredAgentsLine(agentNames)}</li>
          <li>{cancelledTasksLine(openTasks)}</li>
          <li>{`No se borra nada de la carpeta ${floor.rootPath}.`}</li>
        </ul>
        <DeliveryFailure failure={delivery.failure} />
      </div>
      <div className="dialog-buttons">
        <button type="button" className="btn" onClick={onClose}>
          Cancelar
        </button>
        <button type="button" className="btn btn-danger" disabled={delivery.sending} onClick={archive}>
          {delivery.sending ? "Archivando…" : `Archivar ${floor.name}`}
        </button>
      </div>
    </>
  );
}
