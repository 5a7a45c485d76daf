import { useEffect, useMemo, useRef, useState } from "react";
import { activeFloorsByLevel } from "../core/floors";
import { heldValue } from "../core/keyedMap";
import { listedAgents } from "../core/listedAgents";
import { appStore, useAppStore } from "../core/store";
import type { DialogViewProps } from "../core/dialogs";
import { NewTaskForm } from "./NewTaskForm";
import { AgentSelect } from "./TaskSelects";
import { TaskColumns } from "./TaskColumns";
import { boardFloorFilter, candidates, creationFloor } from "./taskBoard";
import "./taskBoard.css";

/** The floor the board opens on: the asked one, else the asked agent's. */
function openingFloor(floorId: string | undefined, agentId: string | undefined): string {
  if (floorId) return floorId;
  return (agentId && heldValue(appStore.getState().agents, agentId)?.floorId) || "";
}

/**
 * The tasks of the building, a floor or an agent in five status columns, and
 * a form for new ones. Every change is a command; the board moves a task only
 * when the backend's event arrives. Opened on a task (from the search), it
 * shows that task, scrolled to and focused, until a filter is changed.
 */
export function TaskBoard({ request }: DialogViewProps<"tasks">) {
  const [askedFloor, setFloorFilter] = useState(() => openingFloor(request.floorId, request.agentId));
  const [agentFilter, setAgentFilter] = useState(request.agentId ?? "");
  const [assignee, setAssignee] = useState(request.agentId ?? "");
  const [foundTaskId, setFoundTaskId] = useState(request.taskId);
  const columns = useRef<HTMLDivElement>(null);
  const floors = useAppStore((s) => s.floors);
  // Agents change state all the time; the board shows only who they are.
  const agents = useAppStore((s) => listedAgents(s.agents));
  // Read once here for every select of the board: a subscription per card would be asked on every change of the store.
  const roles = useAppStore((s) => s.roles);
  const economy = useAppStore((s) => (s.economy?.settings.enabled ? s.economy.settings : undefined));
  const floorFilter = boardFloorFilter(floors, askedFloor);

  const floorList = useMemo(() => activeFloorsByLevel(floors), [floors]);
  const filterTeam = candidates(agents, floorFilter);
  const filteredAgent = agentFilter !== "" ? heldValue(agents, agentFilter) : undefined;
  const offTeamFilter = filteredAgent && !filterTeam.includes(filteredAgent) ? filteredAgent : undefined;
  const targetFloor = creationFloor(floors, floorFilter);
  const lowestName = floorFilter === "" ? floorList[0]?.name : undefined;

  useEffect(() => {
    const found = columns.current?.querySelector<HTMLElement>(".task-card-found");
    found?.scrollIntoView({ block: "center" });
    found?.focus({ preventScroll: true });
    // Once, as the board opens: later changes of the board do not take the focus from where the user put it.
  }, []);

  const chooseFloor = (floorId: string) => {
    setFloorFilter(floorId);
    setAgentFilter("");
    setAssignee("");
    setFoundTaskId(undefined);
  };
  const chooseAgent = (agentId: string) => {
    setAgentFilter(agentId);
    setFoundTaskId(undefined);
  };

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
          roles={roles}
          onChange={chooseAgent}
        />
      </div>
      <NewTaskForm
        floorId={targetFloor}
        floorName={lowestName}
        team={candidates(agents, targetFloor)}
        assignee={assignee}
        onAssignee={setAssignee}
        roles={roles}
        economy={economy}
      />
      <div ref={columns} className="task-columns">
        <TaskColumns
          floorFilter={floorFilter}
          agentFilter={agentFilter}
          foundTaskId={foundTaskId}
          floors={floors}
          agents={agents}
          roles={roles}
          economy={economy}
        />
      </div>
    </div>
  );
}
