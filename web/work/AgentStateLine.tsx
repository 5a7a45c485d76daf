import type { Agent } from "../core/records";
import { stateStyle } from "./agentFigures";

/** The state chip and, when the agent says what it is doing, that text. */
export function AgentStateLine({ agent }: { agent: Agent }) {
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
