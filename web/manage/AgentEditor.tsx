import { useState, type ComponentType, type FormEvent } from "react";
import { useShallow } from "zustand/react/shallow";
import { sendCommand } from "../core/link";
import type { Agent, Look } from "../core/records";
import { roleIcon, roleLabel } from "../core/roles";
import { appStore, useAppStore } from "../core/store";
import { modelOptionsFor, modelOptionValue } from "./agentOptions";
import { Field } from "../controls/Field";
import { PermissionFields } from "./PermissionFields";
import {
  agentFormMessages,
  agentRecord,
  editedAgentForm,
  floorChoices,
  formIsValid,
  headCounts,
  newAgentForm,
  occupancy,
  ollamaSuggestions,
  rolesTable,
  withFloor,
  withRole,
  type AgentForm,
} from "./agentForm";
import { accentColors, accessories, bodyColors, headShapes, randomLook, skinTones } from "./lookOptions";
import { SwatchField } from "./SwatchField";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";
import "../controls/fields.css";
import "./agents.css";

interface AgentEditorProps {
  /** Creating: the floor to start on, when it has room. */
  initialFloorId?: string;
  /** Editing: the agent. */
  agentId?: string;
  /** The turning figure of a look; the frame hands in the building's own drawing of it. */
  LookPreview: ComponentType<{ look: Look }>;
  onClose(): void;
}

/** "Nuevo agente" / "Editar agente": who the agent is, how it works, and how it looks. */
export function AgentEditor({ initialFloorId, agentId, LookPreview, onClose }: AgentEditorProps) {
  const agent = useAppStore((s) => (agentId === undefined ? undefined : editableAgent(s.agents, agentId)));
  // An agent that is gone (retired elsewhere, a new snapshot) is not turned into a new one.
  if (agentId !== undefined && !agent) {
    return (
      <div className="dialog-body">
        <p className="dialog-muted">Ese agente ya no existe.</p>
      </div>
    );
  }
  return <AgentEditorForm agent={agent} initialFloorId={initialFloorId} LookPreview={LookPreview} onClose={onClose} />;
}

/** The agent of that id while it can still be edited: present and not retired. */
function editableAgent(agents: Readonly<Record<string, Agent>>, agentId: string): Agent | undefined {
  const agent = Object.hasOwn(agents, agentId) ? agents[agentId] : undefined;
  return agent && agent.status !== "retired" ? agent : undefined;
}

interface AgentEditorFormProps {
  agent: Agent | undefined;
  initialFloorId?: string;
  LookPreview: ComponentType<{ look: Look }>;
  onClose(): void;
}

function AgentEditorForm({ agent, initialFloorId, LookPreview, onClose }: AgentEditorFormProps) {
  const editing = agent !== undefined;
  // Taken once at opening; later events never overwrite what the user is editing.
  const [form, setForm] = useState<AgentForm>(() =>
    agent ? editedAgentForm(agent) : newAgentForm(appStore.getState(), initialFloorId),
  );
  const [tried, setTried] = useState(false);
  const delivery = useDelivery();
  const floors = useAppStore((s) => s.floors);
  // Head counts rather than the agents, so an agent's every state change does not redraw the editor.
  const counts = useAppStore(useShallow((s) => headCounts(s.agents)));
  const floorList = floorChoices(floors, counts);
  const roles = rolesTable(useAppStore((s) => s.roles));
  const messages = agentFormMessages(form, floorList, editing);
  const valid = formIsValid(messages);
  const change = (fields: Partial<AgentForm>) => setForm((old) => ({ ...old, ...fields }));
  const changeLook = (fields: Partial<Look>) => setForm((old) => ({ ...old, look: { ...old.look, ...fields } }));
  // Messages show once saving was tried, and then follow every change.
  const shown = (message: string | null) => tried && message;

  const offeredRoles = Object.values(roles).filter((role) => !role.archived || role.key === agent?.role);
  const knownRole = offeredRoles.some((role) => role.key === form.roleKey);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    setTried(true);
    if (!valid || delivery.sending) return;
    const record = agentRecord(form);
    if (agent) {
      // The store may have moved on since the last drawing: a retired agent is never saved.
      if (!editableAgent(appStore.getState().agents, agent.id)) return;
      const { floorId: _floor, ...profile } = record;
      delivery.deliver(sendCommand("updateAgent", agent.id, profile), onClose);
    } else {
      delivery.deliver(sendCommand("createAgent", record), onClose);
    }
  };

  return (
    <form className="dialog-form" onSubmit={submit} noValidate>
      <div className="dialog-body">
        <div className="agent-editor">
          <div className="agent-editor-main">
            <div className="field-row">
              <Field label="Piso" error={shown(messages.floor)}>
                {(control) => (
                  <select
                    {...control}
                    value={form.floorId}
                    disabled={editing}
                    onChange={(event) => setForm((old) => withFloor(old, event.target.value, floors))}
                  >
                    {form.floorId === "" && <option value="">—</option>}
                    {floorList.map((choice) => (
                      <option
                        key={choice.floor.id}
                        value={choice.floor.id}
                        disabled={choice.full && choice.floor.id !== agent?.floorId}
                      >
                        {`${choice.floor.name} (${occupancy(choice)})`}
                      </option>
                    ))}
                  </select>
                )}
              </Field>
              <Field label="Nombre" error={shown(messages.name)}>
                {(control) => (
                  <input
                    {...control}
                    type="text"
                    value={form.name}
                    placeholder="Ana"
                    autoFocus
                    onChange={(event) => change({ name: event.target.value })}
                  />
                )}
              </Field>
            </div>
            <div className="field-row">
              <Field label="Rol">
                {(control) => (
                  <select
                    {...control}
                    value={form.roleKey}
                    onChange={(event) => setForm((old) => withRole(old, event.target.value, roles))}
                  >
                    {offeredRoles.map((role) => (
                      <option key={role.key} value={role.key}>
                        {`${role.icon} ${role.label}`}
                      </option>
                    ))}
                    {!knownRole && <option value={form.roleKey}>{`${roleIcon(roles, form.roleKey)} ${roleLabel(roles, form.roleKey)}`}</option>}
                  </select>
                )}
              </Field>
              <Field label="Modelo">
                {(control) => (
                  <select {...control} value={form.modelChoice} onChange={(event) => change({ modelChoice: event.target.value })}>
                    {modelOptionsFor(form.modelChoice, ...(agent ? [modelOptionValue(agent.model)] : [])).map((option) => (
                      <option key={option.value} value={option.value}>
                        {option.label}
                      </option>
                    ))}
                  </select>
                )}
              </Field>
            </div>
            {form.modelChoice === "ollama" && (
              <Field label="Modelo de Ollama" error={shown(messages.model)}>
                {(control) => (
                  <>
                    <input
                      {...control}
                      type="text"
                      className="mono"
                      value={form.ollamaModel}
                      spellCheck={false}
                      list="ollama-suggestions"
                      onChange={(event) => change({ ollamaModel: event.target.value })}
                    />
                    <datalist id="ollama-suggestions">
                      {ollamaSuggestions.map((tag) => (
                        <option key={tag} value={tag} />
                      ))}
                    </datalist>
                  </>
                )}
              </Field>
            )}
            <Field label={`Carpeta permitida${editing ? " (varias: separadas por ;)" : ""}`} error={shown(messages.folder)}>
              {(control) => (
                <input
                  {...control}
                  type="text"
                  className="mono"
                  value={form.folders}
                  spellCheck={false}
                  onChange={(event) => change({ folders: event.target.value })}
                />
              )}
            </Field>
            <PermissionFields
              legend="Permisos"
              className="permissions"
              rowClassName="permission-row"
              value={form.permissions}
              held={agent?.permissions}
              onChange={(permissions) => change({ permissions })}
            />
            <Field label="Prompt de sistema">
              {(control) => (
                <textarea
                  {...control}
                  className="mono prompt-text"
                  rows={8}
                  value={form.systemPrompt}
                  onChange={(event) => change({ systemPrompt: event.target.value })}
                />
              )}
            </Field>
          </div>

          <div className="agent-editor-look">
            <LookPreview look={form.look} />
            <button type="button" className="btn" onClick={() => change({ look: randomLook() })}>
              🎲 Aleatorio
            </button>
            <SwatchField label="Cuerpo" colors={bodyColors} value={form.look.bodyColor} onChange={(bodyColor) => changeLook({ bodyColor })} />
            <SwatchField label="Piel" colors={skinTones} value={form.look.skinTone} onChange={(skinTone) => changeLook({ skinTone })} />
            <SwatchField label="Acento" colors={accentColors} value={form.look.accent} onChange={(accent) => changeLook({ accent })} />
            <Field label="Cabeza">
              {(control) => (
                <select
                  {...control}
                  value={form.look.headShape}
                  onChange={(event) => changeLook({ headShape: event.target.value as Look["headShape"] })}
                >
                  {headShapes.map((shape) => (
                    <option key={shape.value} value={shape.value}>
                      {shape.label}
                    </option>
                  ))}
                </select>
              )}
            </Field>
            <Field label="Accesorio">
              {(control) => (
                <select
                  {...control}
                  value={form.look.accessory}
                  onChange={(event) => changeLook({ accessory: event.target.value as Look["accessory"] })}
                >
                  {accessories.map((accessory) => (
                    <option key={accessory.value} value={accessory.value}>
                      {accessory.label}
                    </option>
                  ))}
                </select>
              )}
            </Field>
          </div>
        </div>
        <DeliveryFailure failure={delivery.failure} />
      </div>
      <div className="dialog-buttons">
        <button type="button" className="btn" onClick={onClose}>
          Cancelar
        </button>
        {editing && (
          <span className="dialog-note">
            Cambiar modelo, prompt, permisos o nombre reinicia su sesión; cambiar la carpeta la empieza de cero.
          </span>
        )}
        <button type="submit" className="btn btn-main" disabled={(tried && !valid) || delivery.sending}>
          {editing ? "Guardar cambios" : "Crear agente"}
        </button>
      </div>
    </form>
  );
}
