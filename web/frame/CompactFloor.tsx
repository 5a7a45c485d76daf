import { useShallow } from "zustand/react/shallow";
import { shownFloorColor } from "../core/floorColor";
import type { Floor } from "../core/records";
import { roleIcon } from "../core/roles";
import { useAppStore, type AppState } from "../core/store";
import { BalanceBadge } from "../manage/BalanceBadge";
import { stateStyle } from "../core/agentFigures";

/** Ids of the floor's working agents by desk. */
function floorAgentIds(agents: AppState["agents"], floorId: string): string[] {
  return Object.values(agents)
    .filter((agent) => agent.floorId === floorId && agent.status !== "retired")
    .sort((a, b) => a.deskIndex - b.deskIndex)
    .map((agent) => agent.id);
}

/** One floor of the compact view: its name and colour, then each agent's state and work. */
export function CompactFloor({ floor }: { floor: Floor }) {
  const agentIds = useAppStore(useShallow((s) => floorAgentIds(s.agents, floor.id)));
  return (
    <section className="compact-section">
      <h2 className="compact-title">
        <span className="compact-floor-dot" style={{ background: shownFloorColor(floor) }} aria-hidden="true" /> {floor.name}{" "}
        {/* Its click only sets this page's dialog, which the compact view never shows. */}
        <BalanceBadge account={floor.id} compact />
      </h2>
      {agentIds.length === 0 ? (
        <p className="compact-muted compact-empty">Sin agentes.</p>
      ) : (
        agentIds.map((id) => <CompactAgent key={id} agentId={id} />)
      )}
    </section>
  );
}

/**
 * What one row shows, as plain values: an event that changes the agent
 * without changing these (a tool call behind a current task) redraws nothing.
 */
function agentRow(state: AppState, agentId: string) {
  const agent = state.agents[agentId]!;
  const task = agent.currentTaskId && Object.hasOwn(state.tasks, agent.currentTaskId) ? state.tasks[agent.currentTaskId] : undefined;
  return {
    name: agent.name,
    icon: roleIcon(state.roles, agent.role),
    state: agent.state,
    detail: task ? `▸ ${task.title}` : (agent.stateDetail ?? ""),
  };
}

function CompactAgent({ agentId }: { agentId: string }) {
  const row = useAppStore(useShallow((s) => agentRow(s, agentId)));
  const style = stateStyle(row.state);
  return (
    <div className="compact-agent">
      <div className="compact-agent-line">
        <span className="compact-state-dot" style={{ background: style.color }} title={style.label} />
        <span>
          {row.icon} <strong>{row.name}</strong> <span className="compact-muted">· {style.label}</span>
        </span>
      </div>
      {row.detail && <div className="compact-detail">{row.detail}</div>}
    </div>
  );
}
