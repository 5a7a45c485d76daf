import { memo } from "react";
import type { KeyedMap } from "../core/keyedMap";
import type { ListedAgent } from "../core/listedAgents";
import type { EconomySettings, Floor } from "../core/records";
import type { RoleTable } from "../core/roles";
import { TaskColumn } from "./TaskColumn";
import { shownColumns } from "./shownTasks";
import { taskColumns } from "./taskBoard";
import { usePacedTasks } from "./usePacedTasks";

const columnStatuses = taskColumns.map((column) => column.status);

interface TaskColumnsProps {
  floorFilter: string;
  agentFilter: string;
  foundTaskId: string | undefined;
  floors: KeyedMap<Floor>;
  agents: KeyedMap<ListedAgent>;
  roles: RoleTable;
  economy: EconomySettings | undefined;
}

/**
 * The board's status columns under its filters. They alone follow the tasks,
 * so a task change draws them and not the filters and the form above.
 */
export const TaskColumns = memo(function TaskColumns({ floorFilter, agentFilter, foundTaskId, floors, agents, roles, economy }: TaskColumnsProps) {
  const tasks = usePacedTasks();
  // Each column the same list while none of its tasks changes, so a change redraws only the columns it touches.
  const columnTasks = shownColumns(tasks, floorFilter, agentFilter, columnStatuses);
  return taskColumns.map((column, index) => (
    <TaskColumn
      // Another filter is another list: each column starts again from its first page.
      key={`${column.status}:${floorFilter}:${agentFilter}`}
      status={column.status}
      label={column.label}
      tasks={columnTasks[index]}
      foundTaskId={foundTaskId}
      floors={floors}
      agents={agents}
      roles={roles}
      economy={economy}
    />
  ));
});
