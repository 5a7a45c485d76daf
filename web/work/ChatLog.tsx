import { useEffect, useRef } from "react";
import { messagesOf } from "../core/agentMessages";
import { formatTime } from "../core/format";
import { useAppStore } from "../core/store";

/** The agent's conversation, oldest first, with the reply it is writing at the end; kept scrolled to its end. */
export function ChatLog({ agentId }: { agentId: string }) {
  // The same list until this agent gets a new line, so other agents' chat does not redraw this one.
  const messages = useAppStore((s) => messagesOf(s.messages, agentId));
  const streaming = useAppStore((s) => (Object.hasOwn(s.streaming, agentId) ? s.streaming[agentId] : undefined));
  const end = useRef<HTMLDivElement>(null);

  useEffect(() => {
    end.current?.scrollIntoView({ block: "end" });
  }, [messages.length, agentId, streaming]);

  return (
    <div className="agent-chat" role="log" aria-label="Chat">
      {messages.length === 0 && <p className="agent-chat-empty">Sin mensajes todavía.</p>}
      {messages.map((message) => (
        <div key={message.id} className={`bubble ${message.role === "user" ? "bubble-user" : "bubble-agent"}`}>
          <div className="agent-text">{message.text}</div>
          <div className="bubble-time">{formatTime(message.ts)}</div>
        </div>
      ))}
      {streaming && (
        <div className="bubble bubble-agent bubble-streaming">
          <div className="agent-text">{streaming}</div>
        </div>
      )}
      <div ref={end} className="agent-chat-end" />
    </div>
  );
}
