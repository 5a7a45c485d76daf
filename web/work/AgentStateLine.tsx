import type { Agent } from "../core/records";
import { stateStyle } from "../core/agentFigures";

/**
 * The state chip and, when the agent says what it is doing, that text. A
 * retired agent's last state means nothing any more: the line says it is
 * retired instead.
 */
export function AgentStateLine({ agent }: { agent: Agent }) {
  if (agent.status === "retired") {
    return (
      <div className="agent-state-line agent-retired">
        <span className="state-chip state-chip-retired">Retirado</span>
        <span className="agent-detail">Ya no trabaja; su historial se conserva.</span>
      </div>
    );
  }
  const style = stateStyle(agent.state);
  return (
    <div className="agent-state-line">
      <span className="state-chip" style={{ background: style.color }}>
        {style.label}
      </span>
      {agent.stateDetail && <span className="agent-detail agent-text">{agent.stateDetail}</span>}
    </div>
  );
}
