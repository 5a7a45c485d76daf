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
      {/* The blocks with buttons hang from places that nothing else moves: the task under the
          header, above the state line whose detail grows and shrinks as the agent works; the
          approval under the chat, with the message field at the panel's foot. The chat gives or
          takes the room when either comes or goes. */}
      <AgentTaskBlock agent={agent} />
      <AgentStateLine agent={agent} />
      <AgentCards agent={agent} />
      <ChatLog agentId={agent.id} />
      <ApprovalBlock agentId={agent.id} />
      {/* Keyed too, so a half-typed message never reaches another agent even where the panel is reused.
          A retired agent answers nobody, so it is offered no message. */}
      {agent.status !== "retired" && <MessageForm key={agent.id} agent={agent} />}
      <AgentActions agent={agent} />
    </aside>
  );
}
