import { memo, useLayoutEffect, useRef, useState } from "react";
import { heldValue, type KeyedMap } from "../core/keyedMap";
import type { ListedAgent } from "../core/listedAgents";
import type { EconomySettings, Floor, Task } from "../core/records";
import type { RoleTable } from "../core/roles";
import { TaskCard } from "./TaskCard";
import { columnPage, drawnRange, firstPage, type BoardStatus } from "./taskBoard";

interface TaskColumnProps {
  status: BoardStatus;
  label: string;
  /** The column's tasks in the shown order. */
  tasks: readonly Task[];
  /** The task the board was opened on; drawn (and marked) when this column holds it, however far down. */
  foundTaskId: string | undefined;
  floors: KeyedMap<Floor>;
  agents: KeyedMap<ListedAgent>;
  roles: RoleTable;
  economy: EconomySettings | undefined;
}

/**
 * One status column: its heading counts every task, but it draws one page of
 * cards (the first, or the one that holds the task the board was opened on),
 * and "Mostrar N más" and "Mostrar N anteriores" draw the next and the
 * earlier ones. A long history holds tens of thousands of tasks; drawing them
 * all would hold the page for seconds and slow every later change of it.
 */
export const TaskColumn = memo(function TaskColumn({ status, label, tasks, foundTaskId, floors, agents, roles, economy }: TaskColumnProps) {
  const [asked, setAsked] = useState(firstPage);
  const section = useRef<HTMLElement>(null);
  // The first card a button brought in, by its place among the drawn cards, to take the focus once it is drawn.
  const focusAt = useRef<number | null>(null);
  const foundAt = foundTaskId === undefined ? -1 : tasks.findIndex((task) => task.id === foundTaskId);
  const range = drawnRange(tasks.length, asked, foundAt);
  // `from` is a whole number of pages, so there is always a whole page before it.
  const earlier = Math.min(columnPage, range.from);
  const later = Math.min(columnPage, tasks.length - range.to);

  useLayoutEffect(() => {
    const at = focusAt.current;
    if (at === null) return;
    focusAt.current = null;
    section.current?.querySelectorAll<HTMLElement>(".task-card")[at]?.focus();
  }, [range.from, range.to]);

  const showEarlier = () => {
    focusAt.current = 0;
    setAsked({ from: range.from - earlier, to: range.to });
  };
  const showLater = () => {
    focusAt.current = range.to - range.from;
    setAsked({ from: range.from, to: range.to + later });
  };

  return (
    <section ref={section} className="task-column" data-status={status}>
      <h3>
        {label} <span className="task-count">{tasks.length}</span>
      </h3>
      {earlier > 0 && (
        <button type="button" className="btn task-more" onClick={showEarlier}>
          Mostrar {earlier} anteriores
        </button>
      )}
      {tasks.length === 0 ? (
        <div className="task-empty">—</div>
      ) : (
        tasks.slice(range.from, range.to).map((task) => (
          <TaskCard
            key={task.id}
            task={task as Task & { status: BoardStatus }}
            floor={heldValue(floors, task.floorId)}
            agents={agents}
            roles={roles}
            economy={economy}
            found={task.id === foundTaskId}
          />
        ))
      )}
      {later > 0 && (
        <button type="button" className="btn task-more" onClick={showLater}>
          Mostrar {later} más
        </button>
      )}
    </section>
  );
});
