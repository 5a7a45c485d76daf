import { answeredByBackend, backendQueries, sendCommand } from "../core/link";
import { useAppStore } from "../core/store";
import type { DialogViewProps } from "../core/dialogs";
import { useLatestAnswer } from "../controls/useLatestAnswer";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";
import { changeLabel, dateAndTime, readableChanges, undoButtonLabel } from "./safekeeping";
import "./safekeeping.css";

/** What an agent changed in its folder since its last restore point, and putting the folder back. */
export function UndoDialog({ request, onClose }: DialogViewProps<"undo">) {
  const agentId = request.agentId;
  const name = useAppStore((s) => (Object.hasOwn(s.agents, agentId) ? s.agents[agentId].name : ""));
  // A malformed or missing answer stands in as "no restore point"; the dialog tells the two apart.
  const answer = useLatestAnswer(async () => {
    const asked = backendQueries.checkpointDiff(agentId);
    return { diff: await asked, read: answeredByBackend(asked) };
  }, [agentId]);
  const delivery = useDelivery();

  if (answer === undefined) {
    return (
      <div className="dialog-body safe-dialog">
        <p className="safe-muted">Comparando con el punto de restauración…</p>
      </div>
    );
  }
  if (!answer.read) {
    return (
      <div className="dialog-body safe-dialog">
        <p className="safe-error">No se pudo leer la comparación con el punto de restauración.</p>
      </div>
    );
  }
  const diff = answer.diff;
  if (diff === null) {
    return (
      <div className="dialog-body safe-dialog">
        <p>
          No hay punto de restauración: la carpeta de {name} no es un repositorio git o todavía no ha trabajado.
        </p>
      </div>
    );
  }

  const changes = readableChanges(diff.changes);
  const undo = () => delivery.deliver(sendCommand("undoCheckpoint", agentId), () => onClose?.());
  return (
    <>
      <div className="dialog-body safe-dialog undo-dialog">
        <p>
          Punto de restauración de antes de su último turno ({dateAndTime(String(diff.at))}) en{" "}
          <code>{String(diff.root)}</code>.
        </p>
        {changes.length === 0 ? (
          <p>No hay cambios desde entonces.</p>
        ) : (
          <ul className="undo-changes">
            {changes.map((change, index) => {
              const label = changeLabel(change.status);
              return (
                <li key={`${index}:${change.file}`}>
                  <code>{change.file}</code>
                  {label && <small className="safe-muted"> · {label}</small>}
                </li>
              );
            })}
          </ul>
        )}
        <p className="safe-muted">
          Antes de deshacer se guarda una foto de cómo está ahora, por si hace falta volver. No toca ramas, commits ni
          archivos ignorados por git.
        </p>
        <DeliveryFailure failure={delivery.failure} />
      </div>
      <div className="dialog-buttons">
        <button type="button" className="btn" onClick={() => onClose?.()}>
          Cancelar
        </button>
        <button type="button" className="btn btn-main" disabled={changes.length === 0 || delivery.sending} onClick={undo}>
          {undoButtonLabel(changes.length)}
        </button>
      </div>
    </>
  );
}
