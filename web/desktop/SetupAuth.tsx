import { useState } from "react";
import { sendCommand } from "../core/link";
import type { AuthMode } from "../core/records";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";
import { enterPresses } from "./enterPresses";
import { apiKeyPrefix, isApiKey } from "./setupPaths";

export const apiKeyRecheckMs = 800;

interface Props {
  auth: AuthMode | null;
  recheckAfter(ms: number): void;
}

/**
 * Section 4: plan or API key. The choice follows the store (it changes when
 * the backend confirms); the key lives only in the password field and is
 * cleared as soon as the backend has taken it. A choice that does not go
 * through is said under the section's field.
 */
export function SetupAuth({ auth, recheckAfter }: Props) {
  const [key, setKey] = useState("");
  const delivery = useDelivery();
  const trimmed = key.trim();
  const sendApiKey = (afterwards?: () => void) =>
    delivery.deliver(sendCommand("setAuth", "api", trimmed), () => {
      setKey((typed) => (typed.trim() === trimmed ? "" : typed));
      afterwards?.();
    });
  const sendKey = () => sendApiKey(() => recheckAfter(apiKeyRecheckMs));
  return (
    <section className="setup-section">
      <h3>4. Cómo trabajan los agentes de Claude</h3>
      <label className="check-row">
        <input
          type="radio"
          name="setup-auth"
          checked={auth !== "api"}
          disabled={delivery.sending}
          onChange={() => delivery.deliver(sendCommand("setAuth", "plan"))}
        />
        <span>Con tu plan de Claude (Pro / Max): la sesión iniciada en esta computadora, sin coste aparte.</span>
      </label>
      <label className="check-row">
        <input
          type="radio"
          name="setup-auth"
          checked={auth === "api"}
          disabled={delivery.sending}
          onChange={() => {
            if (trimmed) sendApiKey();
          }}
        />
        <span>Con una API key de Anthropic: se cobra por uso, aparte del plan.</span>
      </label>
      <div className="setup-row">
        <input
          type="password"
          className="mono setup-grow"
          autoComplete="off"
          spellCheck={false}
          aria-label="API key de Anthropic"
          placeholder={auth === "api" ? "API key guardada (pega otra para cambiarla)" : `${apiKeyPrefix}…`}
          value={key}
          onChange={(event) => setKey(event.target.value)}
          onKeyDown={enterPresses(isApiKey(key) && !delivery.sending ? sendKey : null)}
        />
        <button type="button" className="btn" disabled={!isApiKey(key) || delivery.sending} onClick={sendKey}>
          Usar API key
        </button>
      </div>
      <DeliveryFailure failure={delivery.failure} />
      <p className="muted-note">La clave se guarda solo en esta computadora, en el archivo .env de la carpeta de datos del calvorna.</p>
    </section>
  );
}
