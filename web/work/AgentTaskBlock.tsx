import { noticeIfFailed } from "../core/commandNotice";
import { sendCommand } from "../core/link";
import type { Agent } from "../core/records";
import { useAppStore } from "../core/store";
import { currentTask, interruptedTask } from "../core/agentFigures";

/** The task the agent is doing, or else the one it was interrupted in, with what can be done about it. */
export function AgentTaskBlock({ agent }: { agent: Agent }) {
  const current = useAppStore((s) => currentTask(s.tasks, agent));
  const interrupted = useAppStore((s) => interruptedTask(s.tasks, agent.id));

  if (current) {
    return (
      <section className="agent-task">
        <span className="agent-task-caption">Tarea actual</span>
        <span className="agent-task-title" title={current.title}>
          {current.title}
        </span>
        <button type="button" className="btn" onClick={() => noticeIfFailed(sendCommand("updateTask", current.id, { status: "done" }))}>
          Hecha
        </button>
      </section>
    );
  }
  if (!interrupted) return null;
  return (
    <section className="agent-task">
      <span className="agent-task-caption">Interrumpida</span>
      <span className="agent-task-title" title={interrupted.title}>
        {interrupted.title}
      </span>
      {agent.status === "active" && (
        <button
          type="button"
          className="btn btn-main"
          title="Sigue donde lo dejó"
          onClick={() => noticeIfFailed(sendCommand("startTask", interrupted.id))}
        >
          Reanudar
        </button>
      )}
      <button type="button" className="btn" onClick={() => noticeIfFailed(sendCommand("updateTask", interrupted.id, { status: "todo" }))}>
        A por hacer
      </button>
    </section>
  );
}
