import { effectiveTaskSize } from "../core/economy";
import { shownFloorColor } from "../core/floorColor";
import { sendCommand } from "../core/link";
import { memo, useState } from "react";
import { heldValue, type KeyedMap } from "../core/keyedMap";
import type { ListedAgent } from "../core/listedAgents";
import type { EconomySettings, Floor, Task, TaskSize, TaskStatus } from "../core/records";
import type { RoleTable } from "../core/roles";
import {
  candidates,
  cardActions,
  cardSizeOptions,
  hasActiveAssignee,
  type BoardStatus,
  type CardAction,
} from "./taskBoard";
import { AgentSelect, SizeSelect } from "./TaskSelects";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";

interface ActionButton {
  label: string;
  tooltip?: string;
  main?: boolean;
  /** "start" hands the task to its agent (`startTask`); a status is set with `updateTask`. */
  move: "start" | TaskStatus;
}

const actionButtons: Readonly<Record<CardAction, ActionButton>> = {
  start: { label: "Empezar", tooltip: "Se la manda al agente por el chat", main: true, move: "start" },
  resume: { label: "Reanudar", tooltip: "El agente sigue donde lo dejó", main: true, move: "start" },
  backToTodo: { label: "Volver a por hacer", move: "todo" },
  wait: { label: "Esperar", move: "waiting" },
  done: { label: "Hecha", move: "done" },
  reopen: { label: "Reabrir", move: "todo" },
  cancel: { label: "×", tooltip: "Cancelar tarea", move: "cancelled" },
};

interface TaskCardProps {
  task: Task & { status: BoardStatus };
  floor: Floor | undefined;
  agents: KeyedMap<ListedAgent>;
  roles: RoleTable;
  /** The economy's settings while it is on; sizes are shown only then. */
  economy: EconomySettings | undefined;
  /** The task the board was opened on, marked so it stands out. */
  found?: boolean;
}

/**
 * One task on the board: who has it, its size, and the moves its status
 * allows; drawn again only when one of these changes. A change that does not
 * go through is said on the card.
 */
export const TaskCard = memo(function TaskCard({ task, floor, agents, roles, economy, found = false }: TaskCardProps) {
  const delivery = useDelivery();
  // A page of cards in a column holds a few hundred agent and size options, and a
  // browser builds each one as it is put in (about a millisecond a select): a card
  // holds only the chosen ones until the pointer or the focus comes into it, which
  // is always before its drop-downs can open.
  const [near, setNear] = useState(false);
  const comeNear = near ? undefined : () => setNear(true);
  const move = (to: ActionButton["move"]) =>
    delivery.deliver(to === "start" ? sendCommand("startTask", task.id) : sendCommand("updateTask", task.id, { status: to }));
  const done = task.status === "done";
  const team = candidates(agents, task.floorId);
  // A retired assignee is no candidate, but the card still says who has the task.
  const assignee = task.agentId ? heldValue(agents, task.agentId) : undefined;
  const offAssignee = assignee && !team.includes(assignee) ? assignee : undefined;

  return (
    // Focusable from the script only: the board puts the focus on the task it was opened on.
    <article
      className={found ? "task-card task-card-found" : "task-card"}
      tabIndex={-1}
      onPointerEnter={comeNear}
      onFocus={comeNear}
    >
      <div className="task-card-title">{task.title}</div>
      {task.description !== "" && <div className="task-card-description">{task.description}</div>}
      <div className="task-card-row">
        <span className="task-floor-dot" style={{ background: floor ? shownFloorColor(floor) : undefined }} title={floor?.name} />
        <AgentSelect
          label="Asignada a"
          noneLabel="Sin asignar"
          disabled={done || delivery.sending}
          value={task.agentId ?? ""}
          team={team}
          outsider={offAssignee}
          roles={roles}
          onlyChosen={!near}
          onChange={(agentId) => delivery.deliver(sendCommand("updateTask", task.id, { agentId: agentId || null }))}
        />
        {economy && (
          <SizeSelect<TaskSize>
            disabled={done || delivery.sending}
            value={effectiveTaskSize(task, economy)}
            options={cardSizeOptions(economy)}
            onlyChosen={!near}
            onChange={(size) => delivery.deliver(sendCommand("updateTask", task.id, { size }))}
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
              disabled={delivery.sending}
              onClick={() => move(button.move)}
            >
              {button.label}
            </button>
          );
        })}
      </div>
      <DeliveryFailure failure={delivery.failure} />
    </article>
  );
});
