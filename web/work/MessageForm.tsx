import { useState, type FormEvent } from "react";
import { sendCommand } from "../core/link";
import type { Agent } from "../core/records";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";

/**
 * The message field: sends the trimmed text, which the chat shows when the
 * backend does. The field lets go of the text only once the backend took
 * it; when it did not, the text stays and the line under it says why.
 */
export function MessageForm({ agent }: { agent: Agent }) {
  const [text, setText] = useState("");
  const delivery = useDelivery();
  const trimmed = text.trim();

  function send(event: FormEvent) {
    event.preventDefault();
    if (trimmed === "" || delivery.sending) return;
    const sent = trimmed;
    delivery.deliver(sendCommand("sendMessage", agent.id, sent), () =>
      // What was typed while the message was on its way is the next one.
      setText((typed) => (typed.trim() === sent ? "" : typed)),
    );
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
      <button type="submit" className="btn btn-main" disabled={trimmed === "" || delivery.sending}>
        Enviar
      </button>
      <DeliveryFailure failure={delivery.failure} />
    </form>
  );
}
