import { useState, type FormEvent } from "react";
import { sendCommand, type NewTask } from "../core/link";
import type { ListedAgent } from "../core/listedAgents";
import type { EconomySettings, TaskSize } from "../core/records";
import type { RoleTable } from "../core/roles";
import { newTaskSizeOptions } from "./taskBoard";
import { AgentSelect, SizeSelect } from "./TaskSelects";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";

interface NewTaskFormProps {
  /** Where the task goes; none while the building has no active floor. */
  floorId: string | undefined;
  /** Shown after "Crear" when the task goes to the lowest floor without a floor being chosen. */
  floorName: string | undefined;
  team: readonly ListedAgent[];
  assignee: string;
  onAssignee(agentId: string): void;
  roles: RoleTable;
  economy: EconomySettings | undefined;
}

/**
 * Title, detail, assignee and size of a new task; the board shows it once
 * the backend has made it. The title and detail are let go only once the
 * backend took the task; until then, and when it does not, they stay, with
 * the reason under them.
 */
export function NewTaskForm({ floorId, floorName, team, assignee, onAssignee, roles, economy }: NewTaskFormProps) {
  const [title, setTitle] = useState("");
  const [description, setDescription] = useState("");
  const [size, setSize] = useState<TaskSize | "">("");
  // What is sent is what the select shows: an assignee who is not on the creation floor's team counts as none.
  const chosen = team.some((agent) => agent.id === assignee) ? assignee : "";
  const delivery = useDelivery();
  const canCreate = title.trim() !== "" && floorId !== undefined && !delivery.sending;

  const create = (event: FormEvent) => {
    event.preventDefault();
    if (!canCreate || floorId === undefined) return;
    const task: NewTask = { floorId, title: title.trim(), description: description.trim() };
    if (chosen !== "") task.agentId = chosen;
    if (economy && size !== "") task.size = size;
    delivery.deliver(sendCommand("createTask", task), () => {
      // What was typed while the task was on its way is the user's next one.
      setTitle((typed) => (typed.trim() === task.title ? "" : typed));
      setDescription((typed) => (typed.trim() === task.description ? "" : typed));
    });
  };

  return (
    <form className={`task-form${economy ? " with-size" : ""}`} onSubmit={create}>
      <input
        aria-label="Título"
        placeholder="Nueva tarea…"
        value={title}
        onChange={(event) => setTitle(event.target.value)}
      />
      <input
        aria-label="Descripción"
        placeholder="Detalle (opcional)"
        value={description}
        onChange={(event) => setDescription(event.target.value)}
      />
      <AgentSelect label="Asignar a" noneLabel="Sin asignar" value={chosen} team={team} roles={roles} onChange={onAssignee} />
      {economy && <SizeSelect<TaskSize | ""> value={size} options={newTaskSizeOptions(economy)} onChange={setSize} />}
      <button type="submit" className="btn btn-main" disabled={!canCreate}>
        {floorName ? `Crear en ${floorName}` : "Crear"}
      </button>
      <DeliveryFailure failure={delivery.failure} />
    </form>
  );
}
