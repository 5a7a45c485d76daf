// The model choices and permission rows that the agent editor and the role
// editor both offer.

import type { ModelChoice, PermissionValue, Permissions } from "../core/records";

export type ModelOptionValue = "opus" | "sonnet" | "haiku" | "ollama";

export interface ModelOption {
  value: ModelOptionValue;
  label: string;
}

/** "opus", "sonnet" and "haiku" are Claude models; "ollama" stands for a local model tag. */
export const modelOptions: readonly ModelOption[] = [
  { value: "opus", label: "Claude Opus" },
  { value: "sonnet", label: "Claude Sonnet" },
  { value: "haiku", label: "Claude Haiku" },
  { value: "ollama", label: "Ollama (local)" },
];

/** The option a model shows as: "ollama" for any local model, else the Claude model's name. */
export function modelOptionValue(model: ModelChoice): string {
  return model.provider === "ollama" ? "ollama" : model.model;
}

export type PermissionKey = keyof Permissions;

export interface PermissionRow {
  key: PermissionKey;
  label: string;
}

export const permissionRows: readonly PermissionRow[] = [
  { key: "readFiles", label: "Leer archivos" },
  { key: "writeFiles", label: "Escribir archivos" },
  { key: "runCommands", label: "Ejecutar comandos" },
  { key: "network", label: "Acceso a red" },
  { key: "outsideAllowedPaths", label: "Fuera de la carpeta" },
];

export const permissionValueLabels: Readonly<Record<PermissionValue, string>> = {
  auto: "Automático",
  ask: "Preguntar",
  deny: "Denegar",
};

/** Working outside the allowed folders is never granted without asking. */
export function permissionChoices(key: PermissionKey): readonly PermissionValue[] {
  return key === "outsideAllowedPaths" ? ["ask", "deny"] : ["auto", "ask", "deny"];
}
