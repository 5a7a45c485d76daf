import { modelLabel } from "../core/format";
import type { Agent } from "../core/records";
import { roleLabel } from "../core/roles";
import { appStore, useAppStore } from "../core/store";

/** The agent's figure colours, name, role, floor and model, with the panel's close button. */
export function AgentHeader({ agent }: { agent: Agent }) {
  const floorName = useAppStore((s) => (Object.hasOwn(s.floors, agent.floorId) ? s.floors[agent.floorId].name : "—"));
  const role = useAppStore((s) => roleLabel(s.roles, agent.role));
  return (
    <header className="agent-header">
      <span className="agent-avatar" style={{ background: agent.look.bodyColor }} aria-hidden="true">
        <span className="agent-avatar-face" style={{ background: agent.look.skinTone }} />
      </span>
      <div className="agent-who">
        <h2 className="agent-name">{agent.name}</h2>
        <div className="agent-role">
          {role} · piso {floorName}
        </div>
        <div className="agent-model">{modelLabel(agent.model)}</div>
      </div>
      <button
        type="button"
        className="panel-close"
        aria-label="Cerrar"
        onClick={() => appStore.getState().selectAgent(null)}
      >
        ×
      </button>
    </header>
  );
}
