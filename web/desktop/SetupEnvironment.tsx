import { useState } from "react";
import type { EnvironmentCheck } from "../core/link";
import { sendCommand } from "../core/link";
import type { AuthMode, ClaudeLogin } from "../core/records";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";
import { enterPresses } from "./enterPresses";

interface Props {
  checks: readonly EnvironmentCheck[] | null;
  auth: AuthMode | null;
  login: ClaudeLogin | null;
  onRecheck(): void;
  /** Checks again after a pause, once the backend has had time to act. */
  recheckAfter(ms: number): void;
}

export const hooksRecheckMs = 1500;

function checkIcon(check: EnvironmentCheck): [string, string] {
  if (check.ok) return ["✓", "check-ok"];
  return check.optional ? ["–", "check-optional"] : ["✗", "check-failed"];
}

/**
 * Section 3: the environment checks, the Claude sign-in and the visitors'
 * hooks. What does not go through is said under the buttons; the sign-in
 * code stays in its field until the backend took it.
 */
export function SetupEnvironment({ checks, auth, login, onRecheck, recheckAfter }: Props) {
  const [code, setCode] = useState("");
  const delivery = useDelivery();
  const codeDelivery = useDelivery();
  const codeReady = code.trim().length >= 4 && !codeDelivery.sending;
  const sendCode = () => {
    const sent = code.trim();
    codeDelivery.deliver(sendCommand("claudeLoginCode", sent), () => setCode((typed) => (typed.trim() === sent ? "" : typed)));
  };
  const claudeNotReady = checks?.some((check) => check.key === "claude" && !check.ok) ?? false;
  const hooksMissing = checks?.some((check) => check.key === "hooks" && !check.ok) ?? false;
  const waiting = login?.state === "waiting";

  return (
    <section className="setup-section">
      <h3>3. Comprobaciones del entorno</h3>
      {checks === null ? (
        <p className="setup-pending">Comprobando…</p>
      ) : (
        <ul className="setup-checks">
          {checks.map((check) => {
            const [icon, style] = checkIcon(check);
            return (
              <li key={check.key} className={style}>
                <span className="check-icon">{icon}</span>
                <span>
                  <b>{check.label}</b> <span className="check-detail">· {check.detail}</span>
                  {check.fix && <span className="check-fix">{check.fix}</span>}
                </span>
              </li>
            );
          })}
        </ul>
      )}
      <div className="setup-row">
        <button type="button" className="btn" onClick={onRecheck}>
          Volver a comprobar
        </button>
        {auth !== "api" && claudeNotReady && (
          <button
            type="button"
            className="btn btn-main"
            title="Usa el Claude Code que trae el calvorna: se abre el navegador para elegir tu cuenta"
            disabled={waiting || delivery.sending}
            onClick={() => delivery.deliver(sendCommand("claudeLogin"))}
          >
            {waiting ? "Esperando al navegador…" : "Iniciar sesión con Claude"}
          </button>
        )}
        {hooksMissing && (
          <button
            type="button"
            className="btn"
            title="Añade los hooks del calvorna a ~/.claude/settings.json (hace copia de seguridad)"
            disabled={delivery.sending}
            onClick={() => delivery.deliver(sendCommand("installHooks"), () => recheckAfter(hooksRecheckMs))}
          >
            Instalar visitantes
          </button>
        )}
      </div>
      <DeliveryFailure failure={delivery.failure} />
      {waiting && claudeNotReady && (
        <div className="setup-help">
          Inicia sesión en la pestaña que se abrió en el navegador. Cuando termines, esto se actualiza solo.
          {login?.url && (
            <>
              <p>
                ¿No se abrió?{" "}
                <a href={login.url} target="_blank" rel="noreferrer noopener">
                  Abre este enlace
                </a>{" "}
                (o{" "}
                <button
                  type="button"
                  className="link-button"
                  onClick={() => void navigator.clipboard?.writeText(login.url ?? "").catch(() => undefined)}
                >
                  cópialo
                </button>{" "}
                y pégalo en tu navegador). Si al final te muestra un código, pégalo aquí:
              </p>
              <div className="setup-row">
                <input
                  className="mono"
                  placeholder="Código"
                  aria-label="Código de inicio de sesión"
                  value={code}
                  onChange={(event) => setCode(event.target.value)}
                  onKeyDown={enterPresses(codeReady ? sendCode : null)}
                />
                <button type="button" className="btn" disabled={!codeReady} onClick={sendCode}>
                  Enviar código
                </button>
              </div>
              <DeliveryFailure failure={codeDelivery.failure} />
            </>
          )}
        </div>
      )}
      {login?.state === "failed" && claudeNotReady && (
        <p className="check-failed">{(login.error || "No se completó el inicio de sesión.") + " Prueba otra vez."}</p>
      )}
    </section>
  );
}
