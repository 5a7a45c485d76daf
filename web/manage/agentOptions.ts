// The model choices and permission rows that the agent editor and the role
// editor both offer.

import type { ModelChoice, PermissionValue, Permissions } from "../core/records";

export type ModelOptionValue = "opus" | "sonnet" | "haiku" | "ollama";

export interface ModelOption {
  /** One of `ModelOptionValue`, or a record's own Claude model id. */
  value: string;
  label: string;
}

/** "opus", "sonnet" and "haiku" are Claude models; "ollama" stands for a local model tag. */
export const modelOptions: readonly ModelOption[] = [
  { value: "opus", label: "Claude Opus" },
  { value: "sonnet", label: "Claude Sonnet" },
  { value: "haiku", label: "Claude Haiku" },
  { value: "ollama", label: "Ollama (local)" },
];

/**
 * The options a model select offers: the usual ones, and the record's own
 * model id (and the one now chosen) when none of them stands for it, so the
 * select never shows (and a save never sends) another model than the record
 * holds, and the record's model stays on offer after another was chosen.
 */
export function modelOptionsFor(...values: string[]): readonly ModelOption[] {
  const extra = [...new Set(values)].filter((value) => !modelOptions.some((option) => option.value === value));
  return extra.length === 0 ? modelOptions : [...modelOptions, ...extra.map((value) => ({ value, label: value }))];
}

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

/**
 * Working outside the allowed folders is never granted without asking, but a
 * record that already holds "auto" there keeps it on offer (`held`: the
 * record's value and the one now chosen): the form shows what the record
 * holds and changes it only when the user does.
 */
export function permissionChoices(key: PermissionKey, ...held: PermissionValue[]): readonly PermissionValue[] {
  const choices: readonly PermissionValue[] = key === "outsideAllowedPaths" ? ["ask", "deny"] : ["auto", "ask", "deny"];
  const extra = [...new Set(held)].filter((value) => !choices.includes(value));
  return [...extra, ...choices];
}
