import { noticeIfFailed } from "../core/commandNotice";
import { sendCommand } from "../core/link";
import type { Agent } from "../core/records";
import { appStore, useAppStore } from "../core/store";
import { agentCondition } from "../core/agentFigures";

/**
 * The two rows of actions on the agent. A retired agent keeps only what
 * cannot put it back to work: pausing or resuming it would seat it again at a
 * desk that may be taken by now, and retiring it again means nothing.
 *
 * The agent's state changes every few seconds while the user aims at a
 * button, so what depends on it is disabled or relabelled in its place: no
 * button comes or goes while the agent works, and none moves under the pointer.
 */
export function AgentActions({ agent }: { agent: Agent }) {
  const hasRestorePoint = useAppStore((s) => Object.hasOwn(s.checkpoints, agent.id));
  const { busy, paused, retired } = agentCondition(agent);
  const id = agent.id;
  const open = (kind: "editAgent" | "moveAgent" | "tasks" | "history" | "notebook" | "undo") =>
    appStore.getState().openDialog({ kind, agentId: id });
  const retire = () => {
    if (window.confirm(`¿Retirar a ${agent.name}? Deja de trabajar; su historial se conserva.`)) {
      noticeIfFailed(sendCommand("retireAgent", id));
    }
  };

  return (
    <div className="agent-actions">
      <div className="agent-actions-row">
        {!retired && (
          <button
            type="button"
            className="btn"
            title="Corta lo que está haciendo; no lo pausa"
            disabled={!busy}
            onClick={() => noticeIfFailed(sendCommand("interruptAgent", id))}
          >
            Detener
          </button>
        )}
        {!retired &&
          (paused ? (
            <button type="button" className="btn" onClick={() => noticeIfFailed(sendCommand("resumeAgent", id))}>
              Reanudar
            </button>
          ) : (
            <button type="button" className="btn" onClick={() => noticeIfFailed(sendCommand("pauseAgent", id))}>
              Pausar
            </button>
          ))}
        <button type="button" className="btn" onClick={() => open("editAgent")}>
          Editar
        </button>
        {!retired && (
          <button type="button" className="btn" onClick={() => open("moveAgent")}>
            Mover de piso
          </button>
        )}
        {!retired && (
          <button type="button" className="btn" onClick={retire}>
            Retirar
          </button>
        )}
      </div>
      <div className="agent-actions-row">
        {!retired && agent.model.provider === "anthropic" && (
          <label
            className="btn agent-urgent"
            title="Un agente urgente no se pausa solo cuando la cuota del plan está cerca del límite"
          >
            <input
              type="checkbox"
              checked={agent.urgent === true}
              onChange={(event) => noticeIfFailed(sendCommand("updateAgent", id, { urgent: event.target.checked }))}
            />
            Urgente
          </label>
        )}
        <button type="button" className="btn" onClick={() => open("tasks")}>
          Tareas
        </button>
        <button type="button" className="btn" onClick={() => open("history")}>
          Historial
        </button>
        <button type="button" className="btn" title="Su memoria entre sesiones" onClick={() => open("notebook")}>
          Cuaderno
        </button>
        <button
          type="button"
          className="btn"
          title="Vuelve su carpeta a como estaba antes de su último turno"
          disabled={!hasRestorePoint}
          onClick={() => open("undo")}
        >
          Deshacer…
        </button>
        {!retired && (
          <button
            type="button"
            className="btn"
            title="Deja su puesto libre; queda en la plantilla del piso con su historial y se puede volver a contratar"
            onClick={() => noticeIfFailed(sendCommand("releaseAgent", id))}
          >
            A la plantilla
          </button>
        )}
      </div>
    </div>
  );
}
