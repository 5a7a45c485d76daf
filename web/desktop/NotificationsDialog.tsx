import { useEffect, useRef, useState } from "react";
import { loadNotificationPrefs, saveNotificationPrefs, type NotificationPrefs } from "./notificationPrefs";
import { showNotification, type NotificationOutcome } from "./notifications";
import "./desktop.css";

const testOutcomeTexts: Readonly<Record<Exclude<NotificationOutcome, "shown">, string>> = {
  unavailable: "Los avisos de escritorio no están disponibles en este escritorio.",
  refused: "El navegador no da permiso para mostrar avisos de esta página.",
};

const rows: ReadonlyArray<[keyof NotificationPrefs, string]> = [
  ["approvals", "Un agente pide aprobación"],
  ["turnDone", "Un agente termina lo que estaba haciendo"],
  ["errors", "Un agente tiene un problema"],
  ["quota", "La cuota del plan está cerca del límite"],
];

/** Which moments notify while the window is not in front; every change is stored at once. */
export function NotificationsDialog() {
  const [prefs, setPrefs] = useState(loadNotificationPrefs);
  const [testOutcome, setTestOutcome] = useState<NotificationOutcome>();
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const tryNotice = () => {
    setTestOutcome(undefined);
    void showNotification("NIRAL", "Así se ven los avisos.").then((outcome) => {
      if (mounted.current) setTestOutcome(outcome);
    });
  };
  const change = (field: keyof NotificationPrefs, on: boolean) => {
    const next = { ...prefs, [field]: on };
    setPrefs(next);
    saveNotificationPrefs(next);
  };
  return (
    <div className="dialog-body notifications-dialog">
      <p className="muted-note">Solo avisan cuando la ventana del calvorna no está delante.</p>
      {rows.map(([field, label]) => (
        <label key={field} className="check-row">
          <input type="checkbox" checked={prefs[field]} onChange={(event) => change(field, event.target.checked)} />
          <span>{label}</span>
        </label>
      ))}
      <div>
        <button type="button" className="btn" onClick={tryNotice}>
          Probar aviso
        </button>
      </div>
      {testOutcome !== undefined && testOutcome !== "shown" && (
        <p className="muted-note" role="status">
          {testOutcomeTexts[testOutcome]}
        </p>
      )}
    </div>
  );
}
