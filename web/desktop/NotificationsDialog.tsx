import { useState } from "react";
import { loadNotificationPrefs, saveNotificationPrefs, type NotificationPrefs } from "./notificationPrefs";
import { showNotification } from "./notifications";
import "./desktop.css";

const rows: ReadonlyArray<[keyof NotificationPrefs, string]> = [
  ["approvals", "Un agente pide aprobación"],
  ["turnDone", "Un agente termina lo que estaba haciendo"],
  ["errors", "Un agente tiene un problema"],
  ["quota", "La cuota del plan está cerca del límite"],
];

/** Which moments notify while the window is not in front; every change is stored at once. */
export function NotificationsDialog() {
  const [prefs, setPrefs] = useState(loadNotificationPrefs);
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
        <button type="button" className="btn" onClick={() => void showNotification("NIRAL", "Así se ven los avisos.")}>
          Probar aviso
        </button>
      </div>
    </div>
  );
}
