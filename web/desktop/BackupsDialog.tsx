import { useEffect, useRef, useState } from "react";
import { exampleExportPath } from "../core/baseFolder";
import { answeredByBackend, backendQueries, sendCommand } from "../core/link";
import { useAppStore } from "../core/store";
import { useLatestAnswer } from "../controls/useLatestAnswer";
import { DeliveryFailure, useDelivery, type Delivery } from "../controls/useDelivery";
import { backupSize, dateAndTime, readableBackups, reasonLabel } from "./safekeeping";
import "./safekeeping.css";

/** After a copy is asked for, the backend needs a moment before the list shows it. */
export const reloadAfterBackupMs = 1500;
/** After a restore is asked for, the backend prepares it before the list says it is pending. */
export const reloadAfterRestoreMs = 500;

const restoreQuestion =
  "¿Restaurar el calvorna desde esta copia? Lo actual se guarda antes como copia. Se aplica al volver a abrir NIRAL.";

/**
 * The copies of the whole building: make one, export it, or prepare a
 * restore for the next start. What does not go through is said under the
 * row it was asked from.
 */
export function BackupsDialog() {
  const [reloads, setReloads] = useState(0);
  const [importPath, setImportPath] = useState("");
  const simulated = useAppStore((s) => s.source === "sim");
  const answer = useLatestAnswer(async () => {
    const asked = backendQueries.backups();
    return { backups: await asked, read: answeredByBackend(asked) };
  }, [reloads]);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const copying = useDelivery();
  const exporting = useDelivery();
  const restoringCopy = useDelivery();
  const restoringFile = useDelivery();

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const reloadLater = (ms: number) => {
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setReloads((n) => n + 1);
    }, ms);
    timers.current.add(timer);
  };
  const restore = (path: string, delivery: Delivery) => {
    if (!window.confirm(restoreQuestion)) return;
    delivery.deliver(sendCommand("restoreBackup", path), () => reloadLater(reloadAfterRestoreMs));
  };
  const trimmedPath = importPath.trim();

  let list;
  if (!answer) list = <p className="safe-muted">Cargando…</p>;
  else if (!answer.read) list = <p className="safe-error">No se pudo leer la lista de copias.</p>;
  else {
    const copies = readableBackups(answer.backups.list);
    list =
      copies.length === 0 ? (
        <p className="safe-muted">Todavía no hay copias.</p>
      ) : (
        <table className="backups-table">
          <tbody>
            {copies.map((copy) => (
              <tr key={copy.path}>
                <td>{dateAndTime(String(copy.ts))}</td>
                <td>{reasonLabel(String(copy.reason))}</td>
                <td className="backups-size safe-muted">{backupSize(Number(copy.size))}</td>
                <td>
                  <button
                    type="button"
                    className="btn"
                    disabled={restoringCopy.sending}
                    onClick={() => restore(copy.path, restoringCopy)}
                  >
                    Restaurar
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      );
  }

  return (
    <div className="dialog-body safe-dialog backups-dialog">
      {simulated && (
        <p className="safe-notice" role="status">
          Las copias de seguridad no están disponibles sin el backend real: el simulador no hace copias.
        </p>
      )}
      {answer?.read && !simulated && (
        <p className="safe-muted">
          Se guarda una copia al día (las 14 últimas) y otra antes de cada actualización
          {answer.backups.dir ? (
            <>
              , en <code>{answer.backups.dir}</code>
            </>
          ) : null}
          . Las copias llevan el calvorna entero (pisos, agentes, chat, tareas, economía, cuadernos) pero no tu API
          key. Tus proyectos no están aquí: siguen en sus carpetas.
        </p>
      )}
      {answer?.read && answer.backups.pendingRestore && (
        <p className="safe-notice" role="status">
          Hay una restauración preparada: cierra NIRAL y vuelve a abrirlo para aplicarla.
        </p>
      )}
      <div className="safe-row">
        <button
          type="button"
          className="btn btn-main"
          disabled={copying.sending}
          onClick={() => copying.deliver(sendCommand("backupNow", "a-mano"), () => reloadLater(reloadAfterBackupMs))}
        >
          Hacer una copia ahora
        </button>
        <button
          type="button"
          className="btn"
          title="Guarda el calvorna entero en un archivo, en la carpeta de exportaciones del backend: para tenerlo aparte o llevarlo a otra computadora"
          disabled={exporting.sending}
          onClick={() => exporting.deliver(sendCommand("exportBuilding"))}
        >
          Exportar el calvorna
        </button>
      </div>
      <DeliveryFailure failure={copying.failure} />
      <DeliveryFailure failure={exporting.failure} />
      <h3>Copias guardadas</h3>
      {list}
      <DeliveryFailure failure={restoringCopy.failure} />
      <h3>Importar un calvorna exportado</h3>
      <div className="safe-row">
        <input
          className="backups-path"
          aria-label="Archivo exportado"
          spellCheck={false}
          placeholder={exampleExportPath()}
          value={importPath}
          onChange={(event) => setImportPath(event.target.value)}
        />
        <button
          type="button"
          className="btn"
          disabled={trimmedPath.length < 4 || restoringFile.sending}
          onClick={() => restore(trimmedPath, restoringFile)}
        >
          Importar
        </button>
      </div>
      <DeliveryFailure failure={restoringFile.failure} />
    </div>
  );
}
