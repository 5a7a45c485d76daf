import type { Message } from "../../core/records";

interface Index {
  messages: readonly Message[];
  newest: Map<string, Message>;
}

let index: Index = { messages: [], newest: new Map() };

/**
 * The newest message written by each agent. Chat lines are only ever
 * appended, so the index catches up with the new tail instead of reading the
 * whole conversation again; any other change rebuilds it.
 */
function indexFor(messages: readonly Message[]): Map<string, Message> {
  if (messages === index.messages) return index.newest;
  const previous = index.messages;
  const appended =
    previous.length > 0 && messages.length >= previous.length && messages[previous.length - 1] === previous[previous.length - 1];
  const newest = appended ? new Map(index.newest) : new Map<string, Message>();
  for (let i = appended ? previous.length : 0; i < messages.length; i++) {
    const message = messages[i];
    if (message.role === "agent") newest.set(message.agentId, message);
  }
  index = { messages, newest };
  return newest;
}

export function newestAgentMessage(messages: readonly Message[], agentId: string): Message | undefined {
  return indexFor(messages).get(agentId);
}
