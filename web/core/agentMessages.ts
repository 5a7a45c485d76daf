import type { Message } from "./records";

interface Index {
  messages: readonly Message[];
  byAgent: Map<string, readonly Message[]>;
}

const none: readonly Message[] = Object.freeze([]);

let index: Index = { messages: none, byAgent: new Map() };

/**
 * Each agent's chat lines, oldest first. Views ask on every change of the
 * store, and the store may hold a week of conversation, so the lines are
 * sorted by agent once: chat lines are only ever appended, so the index
 * catches up with the new tail; any other change of the list rebuilds it. An
 * agent's list is a new array only when that agent got a new line.
 */
function indexFor(messages: readonly Message[]): Map<string, readonly Message[]> {
  if (messages === index.messages) return index.byAgent;
  const previous = index.messages;
  const appended =
    previous.length > 0 && messages.length >= previous.length && messages[previous.length - 1] === previous[previous.length - 1];
  const byAgent = appended ? index.byAgent : new Map<string, readonly Message[]>();
  const grown = new Map<string, Message[]>();
  for (let i = appended ? previous.length : 0; i < messages.length; i++) {
    const message = messages[i];
    let own = grown.get(message.agentId);
    if (own === undefined) {
      own = [...(byAgent.get(message.agentId) ?? none)];
      grown.set(message.agentId, own);
    }
    own.push(message);
  }
  for (const [agentId, own] of grown) byAgent.set(agentId, own);
  index = { messages, byAgent };
  return byAgent;
}

export function messagesOf(messages: readonly Message[], agentId: string): readonly Message[] {
  return indexFor(messages).get(agentId) ?? none;
}

/** The newest line the agent itself wrote. */
export function newestAgentMessage(messages: readonly Message[], agentId: string): Message | undefined {
  return messagesOf(messages, agentId).findLast((message) => message.role === "agent");
}
