import { useState, type FormEvent } from "react";
import { backendCommands } from "../core/link";
import type { Agent } from "../core/records";

/** The message field: sends the trimmed text and empties itself at once; the chat shows it when the backend does. */
export function MessageForm({ agent }: { agent: Agent }) {
  const [text, setText] = useState("");
  const trimmed = text.trim();

  function send(event: FormEvent) {
    event.preventDefault();
    if (trimmed === "") return;
    backendCommands.sendMessage(agent.id, trimmed);
    setText("");
  }

  return (
    <form className="message-form" onSubmit={send}>
      <input
        type="text"
        className="message-field"
        aria-label="Mensaje"
        placeholder={`Escribe a ${agent.name}…`}
        value={text}
        onChange={(event) => setText(event.target.value)}
      />
      <button type="submit" className="btn btn-main" disabled={trimmed === ""}>
        Enviar
      </button>
    </form>
  );
}
