import { useState } from "react";
import { rolesWithBuiltIns } from "../core/roles";
import { useAppStore } from "../core/store";
import { newRoleTemplate, RoleEditor } from "./RoleEditor";
import "../controls/fields.css";
import "./forms.css";
import "./roles.css";

/** The key that stands for a role being made. */
const newRoleKey = "";

/** "Roles": the building's roles, one edited at a time. */
export function RolesDialog() {
  const stored = useAppStore((s) => s.roles);
  const table = rolesWithBuiltIns(stored);
  const keys = Object.keys(table);
  const [selected, setSelected] = useState(() => keys[0] ?? newRoleKey);
  const [showArchived, setShowArchived] = useState(false);
  const listed = Object.values(table).filter((role) => showArchived || role.archived !== true);

  let editor;
  if (selected === newRoleKey) {
    editor = <RoleEditor key={newRoleKey} role={newRoleTemplate} isNew takenKeys={keys} onSaved={setSelected} />;
  } else if (Object.hasOwn(table, selected)) {
    editor = <RoleEditor key={selected} role={table[selected]} isNew={false} takenKeys={keys} onSaved={setSelected} />;
  } else {
    // A new role just saved: its editor comes when the backend confirms it.
    editor = <p className="muted-line">Elige un rol.</p>;
  }

  return (
    <div className="dialog-body roles">
      <div className="roles-list">
        <button type="button" className="btn btn-main" onClick={() => setSelected(newRoleKey)}>
          + Nuevo rol
        </button>
        {listed.map((role) => (
          <button
            key={role.key}
            type="button"
            className="role-item"
            aria-pressed={role.key === selected}
            onClick={() => setSelected(role.key)}
          >
            {`${role.icon} ${role.label}`}
            {role.archived === true && <small className="muted"> · archivado</small>}
          </button>
        ))}
        <label className="check-line">
          <input type="checkbox" checked={showArchived} onChange={(event) => setShowArchived(event.target.checked)} />
          Ver archivados
        </label>
      </div>
      <div className="roles-editor">{editor}</div>
    </div>
  );
}
