import { useState } from "react";
import { backendCommands } from "../core/link";
import type { AuthMode } from "../core/records";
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
 * cleared as soon as it has been sent.
 */
export function SetupAuth({ auth, recheckAfter }: Props) {
  const [key, setKey] = useState("");
  const trimmed = key.trim();
  const sendKey = () => {
    backendCommands.setAuth("api", trimmed);
    setKey("");
    recheckAfter(apiKeyRecheckMs);
  };
  return (
    <section className="setup-section">
      <h3>4. Cómo trabajan los agentes de Claude</h3>
      <label className="check-row">
        <input type="radio" name="setup-auth" checked={auth !== "api"} onChange={() => backendCommands.setAuth("plan")} />
        <span>Con tu plan de Claude (Pro / Max): la sesión iniciada en este PC, sin coste aparte.</span>
      </label>
      <label className="check-row">
        <input
          type="radio"
          name="setup-auth"
          checked={auth === "api"}
          onChange={() => {
            if (!trimmed) return;
            backendCommands.setAuth("api", trimmed);
            setKey("");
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
          onKeyDown={enterPresses(isApiKey(key) ? sendKey : null)}
        />
        <button type="button" className="btn" disabled={!isApiKey(key)} onClick={sendKey}>
          Usar API key
        </button>
      </div>
      <p className="muted-note">La clave se guarda solo en este PC, en el archivo .env de la carpeta de datos del calvorna.</p>
    </section>
  );
}
