import { memo, useEffect, useRef, type RefObject } from "react";
import { messagesOf } from "../core/agentMessages";
import { formatTime } from "../core/format";
import type { Message } from "../core/records";
import { useAppStore } from "../core/store";

/**
 * The agent's conversation, oldest first, with the reply it is writing at the
 * end; kept scrolled to its end. Drawn again only when this agent's chat
 * changes, not whenever the panel around it is.
 */
export const ChatLog = memo(function ChatLog({ agentId }: { agentId: string }) {
  // The same list until this agent gets a new line, so other agents' chat does not redraw this one.
  const messages = useAppStore((s) => messagesOf(s.messages, agentId));
  const streaming = useAppStore((s) => (Object.hasOwn(s.streaming, agentId) ? s.streaming[agentId] : undefined));
  const end = useRef<HTMLDivElement>(null);
  const log = useRef<HTMLDivElement>(null);

  useEffect(() => {
    end.current?.scrollIntoView({ block: "end" });
  }, [messages.length, agentId, streaming]);

  useKeptAtEndWhenResized(log, end);

  return (
    <div ref={log} className="agent-chat" role="log" aria-label="Chat">
      {messages.length === 0 && <p className="agent-chat-empty">Sin mensajes todavía.</p>}
      <Bubbles messages={messages} />
      {streaming && (
        <div className="bubble bubble-agent bubble-streaming">
          <div className="agent-text">{streaming}</div>
        </div>
      )}
      <div ref={end} className="agent-chat-end" />
    </div>
  );
});

/**
 * The chat gives up room when a block appears around it (a pending
 * approval): a chat that showed its newest line keeps showing it, one that
 * the user had scrolled back stays where it was.
 */
function useKeptAtEndWhenResized(log: RefObject<HTMLDivElement | null>, end: RefObject<HTMLDivElement | null>): void {
  useEffect(() => {
    const element = log.current;
    const marker = end.current;
    if (!element || !marker || typeof ResizeObserver === "undefined") return;
    const endInView = () => marker.getBoundingClientRect().top <= element.getBoundingClientRect().bottom + 1;
    let atEnd = endInView();
    const onScroll = () => {
      atEnd = endInView();
    };
    const observer = new ResizeObserver(() => {
      if (atEnd) marker.scrollIntoView({ block: "end" });
    });
    element.addEventListener("scroll", onScroll, { passive: true });
    observer.observe(element);
    return () => {
      observer.disconnect();
      element.removeEventListener("scroll", onScroll);
    };
  }, [log, end]);
}

/** The written lines; a streamed reply growing below them leaves them as they are. */
const Bubbles = memo(function Bubbles({ messages }: { messages: readonly Message[] }) {
  return messages.map((message) => (
    <div key={message.id} className={`bubble ${message.role === "user" ? "bubble-user" : "bubble-agent"}`}>
      <div className="agent-text">{message.text}</div>
      <div className="bubble-time">{formatTime(message.ts)}</div>
    </div>
  ));
});
