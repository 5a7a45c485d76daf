import { useMemo, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { activeFloorsByLevel } from "../core/floors";
import { heldValue } from "../core/keyedMap";
import { listedAgents } from "../core/listedAgents";
import type { Task } from "../core/records";
import { appStore, useAppStore } from "../core/store";
import type { DialogViewProps } from "../core/dialogs";
import { NewTaskForm } from "./NewTaskForm";
import { AgentSelect } from "./TaskSelects";
import { TaskCard } from "./TaskCard";
import { boardFloorFilter, candidates, creationFloor, shownTasks, taskColumns, type BoardStatus } from "./taskBoard";
import "./taskBoard.css";

/** The floor the board opens on: the asked one, else the asked agent's. */
function openingFloor(floorId: string | undefined, agentId: string | undefined): string {
  if (floorId) return floorId;
  return (agentId && heldValue(appStore.getState().agents, agentId)?.floorId) || "";
}

/**
 * The tasks of the building, a floor or an agent in five status columns, and
 * a form for new ones. Every change is a command; the board moves a task only
 * when the backend's event arrives.
 */
export function TaskBoard({ request }: DialogViewProps) {
  const [askedFloor, setFloorFilter] = useState(() => openingFloor(request.floorId, request.agentId));
  const [agentFilter, setAgentFilter] = useState(request.agentId ?? "");
  const [assignee, setAssignee] = useState(request.agentId ?? "");
  const floors = useAppStore((s) => s.floors);
  // Agents change state all the time; the board shows only who they are.
  const agents = useAppStore((s) => listedAgents(s.agents));
  const economy = useAppStore((s) => (s.economy?.settings.enabled ? s.economy.settings : undefined));
  const floorFilter = boardFloorFilter(floors, askedFloor);
  const tasks = useAppStore(useShallow((s) => shownTasks(s.tasks, floorFilter, agentFilter)));

  const floorList = useMemo(() => activeFloorsByLevel(floors), [floors]);
  const filterTeam = candidates(agents, floorFilter);
  const filteredAgent = agentFilter !== "" ? heldValue(agents, agentFilter) : undefined;
  const offTeamFilter = filteredAgent && !filterTeam.includes(filteredAgent) ? filteredAgent : undefined;
  const targetFloor = creationFloor(floors, floorFilter);
  const lowestName = floorFilter === "" ? floorList[0]?.name : undefined;

  const chooseFloor = (floorId: string) => {
    setFloorFilter(floorId);
    setAgentFilter("");
    setAssignee("");
  };

  const byColumn = new Map<BoardStatus, Task[]>(taskColumns.map((column) => [column.status, []]));
  for (const task of tasks) byColumn.get(task.status as BoardStatus)?.push(task);

  return (
    <div className="dialog-body task-board">
      <div className="task-filters">
        <select aria-label="Piso" value={floorFilter} onChange={(event) => chooseFloor(event.target.value)}>
          <option value="">Todos los pisos</option>
          {floorList.map((floor) => (
            <option key={floor.id} value={floor.id}>
              {floor.name}
            </option>
          ))}
        </select>
        <AgentSelect
          label="Agente"
          noneLabel="Todos los agentes"
          disabled={floorFilter === ""}
          value={agentFilter}
          team={filterTeam}
          outsider={offTeamFilter}
          onChange={setAgentFilter}
        />
      </div>
      <NewTaskForm
        floorId={targetFloor}
        floorName={lowestName}
        team={candidates(agents, targetFloor)}
        assignee={assignee}
        onAssignee={setAssignee}
        economy={economy}
      />
      <div className="task-columns">
        {taskColumns.map((column) => {
          const columnTasks = byColumn.get(column.status) ?? [];
          return (
            <section key={column.status} className="task-column" data-status={column.status}>
              <h3>
                {column.label} <span className="task-count">{columnTasks.length}</span>
              </h3>
              {columnTasks.length === 0 ? (
                <div className="task-empty">—</div>
              ) : (
                columnTasks.map((task) => (
                  <TaskCard
                    key={task.id}
                    task={task as Task & { status: BoardStatus }}
                    floor={heldValue(floors, task.floorId)}
                    agents={agents}
                    economy={economy}
                  />
                ))
              )}
            </section>
          );
        })}
      </div>
    </div>
  );
}
