// What the agent editor works out: the floors it offers, the fields a new or
// edited agent starts with, how the floor and role carry other fields along,
// the messages, and the record it sends.

import { activeFloorsByLevel } from "../core/floors";
import type { NewAgent } from "../core/link";
import { desksPerFloor, type Agent, type Floor, type Look, type Permissions, type Role } from "../core/records";
import { builtInRoles, rolesWithBuiltIns } from "../core/roles";
import { modelOptionValue } from "./agentOptions";
import { defaultLook } from "./lookOptions";

export const defaultRoleKey = "developer";
export const ollamaSuggestions = ["qwen2.5-coder:7b", "llama3.1:8b", "mistral:7b"] as const;

export interface FloorChoice {
  floor: Floor;
  /** Agents on the floor that are not retired; paused ones count. */
  count: number;
  full: boolean;
}

/** How many agents that are not retired each floor has; paused ones count. */
export function headCounts(agents: Readonly<Record<string, Agent>>): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const agent of Object.values(agents)) {
    if (agent.status !== "retired") counts[agent.floorId] = (counts[agent.floorId] ?? 0) + 1;
  }
  return counts;
}

/** The active floors, highest first, each with its head count. */
export function floorChoices(floors: Readonly<Record<string, Floor>>, counts: Readonly<Record<string, number>>): FloorChoice[] {
  return activeFloorsByLevel(floors)
    .reverse()
    .map((floor) => {
      const count = Object.hasOwn(counts, floor.id) ? counts[floor.id] : 0;
      return { floor, count, full: count >= desksPerFloor };
    });
}

/** "lleno" for a full floor, else its count out of the desks. */
export function occupancy(choice: FloorChoice): string {
  return choice.full ? "lleno" : `${choice.count}/${desksPerFloor}`;
}

/** The store's roles beside the built-in ones, the stored ones winning by key. */
export function rolesTable(roles: Readonly<Record<string, Role>>): Readonly<Record<string, Role>> {
  return rolesWithBuiltIns(roles);
}

function roleIn(table: Readonly<Record<string, Role>>, key: string): Role | undefined {
  return Object.hasOwn(table, key) ? table[key] : undefined;
}

export interface AgentForm {
  floorId: string;
  name: string;
  roleKey: string;
  /** A value of the model list: a Claude model or "ollama". */
  modelChoice: string;
  ollamaModel: string;
  folders: string;
  permissions: Permissions;
  systemPrompt: string;
  look: Look;
}

export interface EditorSources {
  floors: Readonly<Record<string, Floor>>;
  agents: Readonly<Record<string, Agent>>;
  roles: Readonly<Record<string, Role>>;
}

function modelFields(model: Agent["model"]): Pick<AgentForm, "modelChoice" | "ollamaModel"> {
  return {
    modelChoice: modelOptionValue(model),
    ollamaModel: model.provider === "ollama" ? model.model : ollamaSuggestions[0],
  };
}

/** The fields of an existing agent. */
export function editedAgentForm(agent: Agent): AgentForm {
  return {
    floorId: agent.floorId,
    name: agent.name,
    roleKey: agent.role,
    ...modelFields(agent.model),
    folders: (agent.allowedPaths ?? []).join("; "),
    permissions: { ...agent.permissions },
    systemPrompt: agent.systemPrompt,
    look: { ...agent.look },
  };
}

/** The fields of a new agent: the preferred floor when it has room, the default role, the next default look. */
export function newAgentForm(sources: EditorSources, preferredFloorId: string | undefined): AgentForm {
  const choices = floorChoices(sources.floors, headCounts(sources.agents));
  const room = choices.filter((choice) => !choice.full);
  const floor = room.find((choice) => choice.floor.id === preferredFloorId)?.floor ?? room[0]?.floor;
  const table = rolesTable(sources.roles);
  const role = roleIn(table, defaultRoleKey) ?? builtInRoles[defaultRoleKey];
  return {
    floorId: floor?.id ?? "",
    name: "",
    roleKey: defaultRoleKey,
    ...modelFields(role.model),
    folders: floor?.rootPath ?? "",
    permissions: { ...role.permissions },
    systemPrompt: role.prompt,
    look: defaultLook(Object.keys(sources.agents).length),
  };
}

/** Another floor: the folders follow it unless the user wrote other folders. */
export function withFloor(form: AgentForm, floorId: string, floors: Readonly<Record<string, Floor>>): AgentForm {
  const current = Object.hasOwn(floors, form.floorId) ? floors[form.floorId] : undefined;
  const next = Object.hasOwn(floors, floorId) ? floors[floorId] : undefined;
  const follows = form.folders.trim() === "" || (current !== undefined && form.folders === current.rootPath);
  return { ...form, floorId, folders: follows ? (next?.rootPath ?? "") : form.folders };
}

/** Another role: its permissions, prompt and model replace the ones in the form. */
export function withRole(form: AgentForm, roleKey: string, table: Readonly<Record<string, Role>>): AgentForm {
  const role = roleIn(table, roleKey);
  if (!role) return { ...form, roleKey };
  const model =
    role.model.provider === "anthropic"
      ? { modelChoice: role.model.model, ollamaModel: form.ollamaModel }
      : { modelChoice: "ollama", ollamaModel: role.model.model };
  return { ...form, roleKey, permissions: { ...role.permissions }, systemPrompt: role.prompt, ...model };
}

export interface AgentFormMessages {
  floor: string | null;
  name: string | null;
  model: string | null;
  folder: string | null;
}

export function agentFormMessages(form: AgentForm, choices: readonly FloorChoice[], editing: boolean): AgentFormMessages {
  let floor: string | null = null;
  if (!editing) {
    const choice = choices.find((c) => c.floor.id === form.floorId);
    if (!choice) floor = "Elige un piso.";
    else if (choice.full) floor = "Ese piso está lleno.";
  }
  return {
    floor,
    name: form.name.trim() === "" ? "Escribe un nombre." : null,
    model: form.modelChoice === "ollama" && form.ollamaModel.trim() === "" ? "Indica el modelo de Ollama." : null,
    // Separators alone name no folder, and an agent needs at least one.
    folder: allowedPathsOf(form.folders).length === 0 ? "Indica la carpeta permitida." : null,
  };
}

export const formIsValid = (messages: AgentFormMessages) => Object.values(messages).every((message) => message === null);

/** The folders text split at ";", each piece trimmed, empty pieces dropped. */
export function allowedPathsOf(folders: string): string[] {
  return folders
    .split(";")
    .map((piece) => piece.trim())
    .filter((piece) => piece !== "");
}

/** The record the editor sends. */
export function agentRecord(form: AgentForm): NewAgent {
  return {
    floorId: form.floorId,
    name: form.name.trim(),
    role: form.roleKey,
    systemPrompt: form.systemPrompt,
    model:
      form.modelChoice === "ollama"
        ? { provider: "ollama", model: form.ollamaModel.trim() }
        : { provider: "anthropic", model: form.modelChoice },
    allowedPaths: allowedPathsOf(form.folders),
    permissions: { ...form.permissions },
    look: { ...form.look },
  };
}
