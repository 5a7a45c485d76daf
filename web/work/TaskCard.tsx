import { effectiveTaskSize } from "../core/economy";
import { shownFloorColor } from "../core/floorColor";
import { backendCommands } from "../core/link";
import { memo } from "react";
import { heldValue, type KeyedMap } from "../core/keyedMap";
import type { ListedAgent } from "../core/listedAgents";
import type { EconomySettings, Floor, Task, TaskSize } from "../core/records";
import {
  candidates,
  cardActions,
  cardSizeOptions,
  hasActiveAssignee,
  type BoardStatus,
  type CardAction,
} from "./taskBoard";
import { AgentSelect, SizeSelect } from "./TaskSelects";

interface ActionButton {
  label: string;
  tooltip?: string;
  main?: boolean;
  send(taskId: string): void;
}

const actionButtons: Readonly<Record<CardAction, ActionButton>> = {
  start: { label: "Empezar", tooltip: "Se la manda al agente por el chat", main: true, send: backendCommands.startTask },
  resume: { label: "Reanudar", tooltip: "El agente sigue donde lo dejó", main: true, send: backendCommands.startTask },
  backToTodo: { label: "Volver a por hacer", send: (id) => backendCommands.updateTask(id, { status: "todo" }) },
  wait: { label: "Esperar", send: (id) => backendCommands.updateTask(id, { status: "waiting" }) },
  done: { label: "Hecha", send: (id) => backendCommands.updateTask(id, { status: "done" }) },
  reopen: { label: "Reabrir", send: (id) => backendCommands.updateTask(id, { status: "todo" }) },
  cancel: { label: "×", tooltip: "Cancelar tarea", send: (id) => backendCommands.updateTask(id, { status: "cancelled" }) },
};

interface TaskCardProps {
  task: Task & { status: BoardStatus };
  floor: Floor | undefined;
  agents: KeyedMap<ListedAgent>;
  /** The economy's settings while it is on; sizes are shown only then. */
  economy: EconomySettings | undefined;
}

/** One task on the board: who has it, its size, and the moves its status allows; drawn again only when one of these changes. */
export const TaskCard = memo(function TaskCard({ task, floor, agents, economy }: TaskCardProps) {
  const done = task.status === "done";
  const team = candidates(agents, task.floorId);
  // A retired assignee is no candidate, but the card still says who has the task.
  const assignee = task.agentId ? heldValue(agents, task.agentId) : undefined;
  const offAssignee = assignee && !team.includes(assignee) ? assignee : undefined;

  return (
    <article className="task-card">
      <div className="task-card-title">{task.title}</div>
      {task.description !== "" && <div className="task-card-description">{task.description}</div>}
      <div className="task-card-row">
        <span className="task-floor-dot" style={{ background: floor ? shownFloorColor(floor) : undefined }} title={floor?.name} />
        <AgentSelect
          label="Asignada a"
          noneLabel="Sin asignar"
          disabled={done}
          value={task.agentId ?? ""}
          team={team}
          outsider={offAssignee}
          onChange={(agentId) => backendCommands.updateTask(task.id, { agentId: agentId || null })}
        />
        {economy && (
          <SizeSelect<TaskSize>
            disabled={done}
            value={effectiveTaskSize(task, economy)}
            options={cardSizeOptions(economy)}
            onChange={(size) => backendCommands.updateTask(task.id, { size })}
          />
        )}
      </div>
      <div className="task-card-actions">
        {cardActions(task.status, hasActiveAssignee(task, agents)).map((action) => {
          const button = actionButtons[action];
          return (
            <button
              key={action}
              type="button"
              className={button.main ? "btn btn-main" : "btn"}
              title={button.tooltip}
              onClick={() => button.send(task.id)}
            >
              {button.label}
            </button>
          );
        })}
      </div>
    </article>
  );
});
