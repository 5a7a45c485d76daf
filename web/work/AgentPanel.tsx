import type { Agent } from "../core/records";
import { useAppStore } from "../core/store";
import { AgentActions } from "./AgentActions";
import { AgentCards } from "./AgentCards";
import { AgentHeader } from "./AgentHeader";
import { AgentStateLine } from "./AgentStateLine";
import { AgentTaskBlock } from "./AgentTaskBlock";
import { ApprovalBlock } from "./ApprovalBlock";
import { ChatLog } from "./ChatLog";
import { MessageForm } from "./MessageForm";
import "./work.css";

function selectedAgent(agents: Readonly<Record<string, Agent>>, agentId: string | null): Agent | undefined {
  return agentId !== null && Object.hasOwn(agents, agentId) ? agents[agentId] : undefined;
}

/**
 * The side panel of the selected agent: who it is, what it does, what it asks
 * for, its chat and what can be done with it. Every action is a backend
 * command; what the panel shows follows the store.
 */
export function AgentPanel() {
  const agent = useAppStore((s) => selectedAgent(s.agents, s.selectedAgentId));
  if (!agent) return null;
  return (
    <aside className="side-panel agent-panel" aria-label={`Agente ${agent.name}`}>
      <AgentHeader agent={agent} />
      <AgentStateLine agent={agent} />
      <AgentTaskBlock agent={agent} />
      <ApprovalBlock agentId={agent.id} />
      <AgentCards agent={agent} />
      <ChatLog agentId={agent.id} />
      {/* Keyed too, so a half-typed message never reaches another agent even where the panel is reused.
          A retired agent answers nobody, so it is offered no message. */}
      {agent.status !== "retired" && <MessageForm key={agent.id} agent={agent} />}
      <AgentActions agent={agent} />
    </aside>
  );
}
