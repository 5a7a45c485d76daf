import { formatMoney, formatUsd } from "../core/format";
import type { Agent } from "../core/records";
import { useAppStore } from "../core/store";
import { billedThisMonth, costLabel, stateStyle, tasksDoneToday } from "../core/agentFigures";

/** Three figures: billed this month (or the state, without the game economy), tasks done today, cost. */
export function AgentCards({ agent }: { agent: Agent }) {
  const settings = useAppStore((s) => s.economy?.settings);
  const billed = useAppStore((s) => billedThisMonth(s.economy, agent.id, new Date()));
  const doneToday = useAppStore((s) => tasksDoneToday(s.tasks, agent.id, new Date()));
  const auth = useAppStore((s) => s.auth);
  const cost = costLabel(auth, agent);
  const state = stateStyle(agent.state);

  return (
    <div className="agent-cards">
      {settings?.enabled ? (
        <div className="agent-card">
          <span className="agent-card-label">Facturado este mes</span>
          <span className="agent-card-value">{formatMoney(billed, settings)}</span>
        </div>
      ) : (
        <div className="agent-card">
          <span className="agent-card-label">Estado</span>
          <span className="agent-card-value" style={{ color: state.color }}>
            {state.label}
          </span>
        </div>
      )}
      <div className="agent-card">
        <span className="agent-card-label">Tareas hechas hoy</span>
        <span className="agent-card-value">{doneToday}</span>
      </div>
      <div className="agent-card">
        <span className="agent-card-label" title={cost.tooltip}>
          {cost.label}
        </span>
        <span className="agent-card-value">{formatUsd(agent.costUsd)}</span>
      </div>
    </div>
  );
}
