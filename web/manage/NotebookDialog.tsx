import { useEffect, useId, useState } from "react";
import { answeredByBackend, backendQueries, sendCommand } from "../core/link";
import { useAppStore } from "../core/store";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";
import "../controls/fields.css";
import "./forms.css";
import "./roles.css";

export const notebookMaxLines = 200;

/** Lines of the notebook without the blank lines at its start and end; blank lines in between count. */
export function notebookLineCount(text: string): number {
  const trimmed = text.trim();
  return trimmed === "" ? 0 : trimmed.split("\n").length;
}

type Reading = "reading" | "read" | "failed";

interface NotebookDialogProps {
  agentId: string;
  onClose: () => void;
}

/**
 * "Cuaderno": what the agent reads at the start of every session. A read that
 * failed is not an empty notebook, so saving stays off rather than replacing
 * the stored notebook with whatever is typed here.
 */
export function NotebookDialog({ agentId, onClose }: NotebookDialogProps) {
  const name = useAppStore((s) => (Object.hasOwn(s.agents, agentId) ? s.agents[agentId].name : null));
  const [reading, setReading] = useState<Reading>("reading");
  const [text, setText] = useState("");
  const delivery = useDelivery();
  const countId = useId();

  useEffect(() => {
    let current = true;
    const asked = backendQueries.notebook(agentId);
    void asked.then((answer) => {
      // Closed, or rebuilt for another agent, before the answer came.
      if (!current) return;
      if (!answeredByBackend(asked)) {
        setReading("failed");
        return;
      }
      setText(answer);
      setReading("read");
    });
    return () => {
      current = false;
    };
  }, [agentId]);

  if (reading === "reading") {
    return (
      <div className="dialog-body">
        <p className="muted-line">Cargando…</p>
      </div>
    );
  }

  if (reading === "failed") {
    return (
      <div className="dialog-body notebook">
        <p className="error-line">
          No se pudo leer el cuaderno, así que no se puede guardar ahora. Ciérralo y vuelve a abrirlo para intentarlo de
          nuevo.
        </p>
        <div className="form-buttons">
          <button type="button" className="btn" onClick={onClose}>
            Cancelar
          </button>
          <button type="button" className="btn btn-main" disabled>
            Guardar
          </button>
        </div>
      </div>
    );
  }

  const lines = notebookLineCount(text);
  const tooLong = lines > notebookMaxLines;
  return (
    <form
      className="dialog-body notebook"
      onSubmit={(event) => {
        event.preventDefault();
        if (tooLong || delivery.sending) return;
        delivery.deliver(sendCommand("setNotebook", agentId, text), onClose);
      }}
    >
      <p className="muted-note">
        {`${name ?? "El agente"} lo lee al empezar cada sesión y lo reescribe cuando aprende algo del proyecto. Puedes corregirlo o añadir lo que quieras que sepa.`}
      </p>
      <textarea
        className="notebook-text"
        aria-label="Cuaderno"
        // Over the limit the count is what is wrong with the text: it describes it.
        aria-invalid={tooLong || undefined}
        aria-describedby={tooLong ? countId : undefined}
        rows={18}
        placeholder="Todavía está vacío."
        value={text}
        onChange={(event) => setText(event.target.value)}
      />
      <DeliveryFailure failure={delivery.failure} />
      <div className="form-buttons">
        <span id={countId} className={tooLong ? "notebook-count notebook-count-over" : "notebook-count"}>
          {`${lines} / ${notebookMaxLines} líneas`}
        </span>
        <span className="spacer" />
        <button type="button" className="btn" onClick={onClose}>
          Cancelar
        </button>
        <button type="submit" className="btn btn-main" disabled={tooLong || delivery.sending}>
          Guardar
        </button>
      </div>
    </form>
  );
}
