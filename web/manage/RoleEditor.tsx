import { useState } from "react";
import { firstGraphemes } from "../core/format";
import { sendCommand } from "../core/link";
import type { ModelChoice, Role } from "../core/records";
import { roleKeyFromLabel } from "../core/roles";
import { modelOptionsFor, modelOptionValue } from "./agentOptions";
import { Field } from "../controls/Field";
import { PermissionFields } from "./PermissionFields";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";

/** What "+ Nuevo rol" starts from. */
export const newRoleTemplate: Role = {
  key: "",
  label: "",
  icon: "🤖",
  prompt: "",
  permissions: { readFiles: "auto", writeFiles: "ask", runCommands: "deny", network: "ask", outsideAllowedPaths: "deny" },
  model: { provider: "anthropic", model: "sonnet" },
  handoffWords: [],
};

/** An icon is a few characters as a reader counts them. */
export const iconMaxCharacters = 8;

/** The role's model for an option of the model select; the editor offers one local model. */
function modelFor(option: string): ModelChoice {
  return option === "ollama" ? { provider: "ollama", model: "llama3.1:8b" } : { provider: "anthropic", model: option };
}

/** The handoff words as typed: split at commas, trimmed, blanks dropped, in order. */
export function handoffWordsFrom(text: string): string[] {
  return text
    .split(",")
    .map((word) => word.trim())
    .filter((word) => word !== "");
}

interface RoleEditorProps {
  role: Role;
  isNew: boolean;
  /** Every key of the roles table, archived roles included. */
  takenKeys: readonly string[];
  onSaved: (key: string) => void;
}

/** One role as a template for new agents. Saving changes no existing agent. */
export function RoleEditor({ role, isNew, takenKeys, onSaved }: RoleEditorProps) {
  const [copy, setCopy] = useState<Role>(() => ({ ...role }));
  const [handoffText, setHandoffText] = useState(() => (role.handoffWords ?? []).join(", "));
  // A role keeps its key for life; only a new one takes it from its name.
  const key = isNew ? roleKeyFromLabel(copy.label) : role.key;
  let nameMessage: string | null = null;
  if (copy.label.trim() === "") nameMessage = "Escribe un nombre.";
  else if (isNew && takenKeys.includes(key)) nameMessage = "Ya existe un rol con ese nombre.";

  const change = (fields: Partial<Role>) => setCopy((held) => ({ ...held, ...fields }));
  const delivery = useDelivery();
  const modelValue = modelOptionValue(copy.model);

  return (
    <form
      className="role-editor"
      onSubmit={(event) => {
        event.preventDefault();
        if (nameMessage || delivery.sending) return;
        const saved = { ...copy, key, label: copy.label.trim(), handoffWords: handoffWordsFrom(handoffText) };
        delivery.deliver(sendCommand("saveRole", saved), () => onSaved(key));
      }}
    >
      <div className="role-head">
        <Field label="Icono" className="field role-icon">
          {(control) => (
            <input
              {...control}
              type="text"
              value={copy.icon}
              onChange={(event) => change({ icon: firstGraphemes(event.target.value, iconMaxCharacters) })}
            />
          )}
        </Field>
        {/* An empty name only keeps saving off: the message waits until something was typed. */}
        <Field label="Nombre" className="field role-name" error={copy.label !== "" && nameMessage}>
          {(control) => (
            <input
              {...control}
              type="text"
              placeholder="Arquitecto"
              autoFocus={isNew}
              value={copy.label}
              onChange={(event) => change({ label: event.target.value })}
            />
          )}
        </Field>
        <Field label="Modelo sugerido" className="field role-model">
          {(control) => (
            <select {...control} value={modelValue} onChange={(event) => change({ model: modelFor(event.target.value) })}>
              {modelOptionsFor(modelValue, modelOptionValue(role.model)).map((option) => (
                <option key={option.value} value={option.value}>
                  {option.label}
                </option>
              ))}
            </select>
          )}
        </Field>
      </div>
      <PermissionFields
        legend="Permisos por defecto"
        className="role-permissions"
        rowClassName="permission-line"
        value={copy.permissions}
        held={role.permissions}
        onChange={(permissions) => change({ permissions })}
      />
      <Field label="Palabras para pasarle trabajo (separadas por comas)">
        {(control) => (
          <input
            {...control}
            type="text"
            placeholder="arquitecto, arquitectura"
            value={handoffText}
            onChange={(event) => setHandoffText(event.target.value)}
          />
        )}
      </Field>
      <Field label="Prompt base">
        {(control) => (
          <textarea {...control} rows={10} value={copy.prompt} onChange={(event) => change({ prompt: event.target.value })} />
        )}
      </Field>
      <div className="form-buttons">
        {!isNew && (
          <label className="check-line">
            <input
              type="checkbox"
              checked={copy.archived === true}
              onChange={(event) => change({ archived: event.target.checked })}
            />
            Archivado (no se ofrece al crear agentes)
          </label>
        )}
        <span className="spacer" />
        <button type="submit" className="btn btn-main" disabled={nameMessage !== null || delivery.sending}>
          {isNew ? "Crear rol" : "Guardar"}
        </button>
      </div>
      <DeliveryFailure failure={delivery.failure} />
      <p className="muted-note">
        Los cambios valen para los agentes que se creen desde ahora; los que ya existen se editan uno a uno.
      </p>
    </form>
  );
}
