import { appStore } from "../core/store";
import { switchAutostart, type AutostartState } from "../bridge/autostart";
import { setUpdateChecks } from "../bridge/updatePreference";

interface Props {
  insideShell: boolean;
  /** Null while it is being read or switched. */
  autostart: AutostartState | null;
  onAutostart(state: Promise<AutostartState>): void;
  updates: boolean;
  onUpdates(on: boolean): void;
}

export const globalShortcutLabel = "Ctrl+Alt+E";

const autostartFailureTexts = {
  read: "No se pudo leer si el calvorna arranca al iniciar sesión.",
  write: "No se pudo cambiar el arranque al iniciar sesión.",
} as const;

/** Section 5: start at login, the global shortcut and update checks (desktop only), and the notices. */
export function SetupStartup({ insideShell, autostart, onAutostart, updates, onUpdates }: Props) {
  return (
    <section className="setup-section">
      <h3>5. Arranque y avisos</h3>
      {insideShell ? (
        <>
          <label className="check-row">
            <input
              type="checkbox"
              checked={autostart?.enabled === true}
              disabled={autostart?.enabled == null}
              onChange={(event) => onAutostart(switchAutostart(event.target.checked))}
            />
            <span>Arrancar el calvorna al iniciar sesión</span>
          </label>
          {autostart?.failure && (
            <p className="check-failed" role="alert">
              {autostartFailureTexts[autostart.failure]}
            </p>
          )}
          <p className="muted-note">
            Atajo global {globalShortcutLabel}: trae el calvorna al frente desde cualquier programa.
          </p>
          <label className="check-row">
            <input
              type="checkbox"
              checked={updates}
              onChange={(event) => {
                setUpdateChecks(event.target.checked);
                onUpdates(event.target.checked);
              }}
            />
            <span>Buscar actualizaciones al abrir (lo único que NIRAL consulta en internet)</span>
          </label>
        </>
      ) : (
        <p className="muted-note">Arranque al iniciar sesión y atajo global: solo en la app de escritorio.</p>
      )}
      <div>
        <button type="button" className="btn" onClick={() => appStore.getState().openDialog({ kind: "notifications" })}>
          Elegir avisos…
        </button>
      </div>
    </section>
  );
}
