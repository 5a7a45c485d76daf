// What the floor dialogs work out from what the user typed: the proposed
// folder, the default colour, the messages, what a project preview found and
// what archiving a floor does.

import type { FloorChanges, ImportPreview, ImportProposal } from "../core/link";
import type { Agent, Floor, FloorProject, Setup } from "../core/records";
import { defaultBaseDir } from "../core/baseFolder";
import { countForm, counted } from "../core/counted";
import { floorColors } from "../core/floorColor";
import { folderName, joinFolder } from "../core/format";
import { floorSlug } from "../core/sim/worlds";


/** The first colour no floor uses (archived floors count too), or the first one when all are taken. */
export function firstUnusedColor(floors: Readonly<Record<string, Floor>>): string {
  const used = new Set(Object.values(floors).map((floor) => String(floor.color ?? "").toUpperCase()));
  return floorColors.find((color) => !used.has(color)) ?? floorColors[0];
}

/**
 * Lower case, accents dropped, hyphens between words; letters and digits in
 * compatibility forms (full-width Latin, say) read as the plain ones. May be
 * empty.
 */
export function floorFolderSlug(name: string): string {
  return floorSlug(name.trim().normalize("NFKC"));
}

const namesSomething = /[\p{L}\p{N}\p{Extended_Pictographic}]/u;

/**
 * The folder name a new floor proposes: its name's slug, or, for a name
 * written in letters or emoji that a slug cannot hold (Chinese, say),
 * "piso-N" with N the number the floor will have. Empty for a name of
 * punctuation only, which names nothing.
 */
export function floorFolderName(name: string, floors: Readonly<Record<string, Floor>>): string {
  const slug = floorFolderSlug(name);
  if (slug !== "" || !namesSomething.test(name)) return slug;
  const taken = new Set(Object.values(floors).map((floor) => folderName(String(floor.rootPath ?? "")).toLowerCase()));
  let number = Object.keys(floors).length + 1;
  while (taken.has(`piso-${number}`)) number += 1;
  return `piso-${number}`;
}

/** The folder under which new floors go: the setup's, or the default when none is set. */
export function baseDirOf(setup: Setup | null): string {
  const baseDir = setup?.baseDir;
  return typeof baseDir === "string" && baseDir.trim() !== "" ? baseDir : defaultBaseDir();
}

/**
 * The folder a new floor proposes for a name: the base folder without its
 * trailing separators, then the name's folder name, joined with the
 * separator the base folder itself uses ("\" unless it only has "/").
 */
export function proposedFolder(baseDir: string, name: string, floors: Readonly<Record<string, Floor>>): string {
  return joinFolder(baseDir, floorFolderName(name, floors));
}

export interface NewFloorMessages {
  name: string | null;
  folder: string | null;
}

export function newFloorMessages(
  floors: Readonly<Record<string, Floor>>,
  name: string,
  folder: string,
  folderFollowsName: boolean,
): NewFloorMessages {
  const trimmed = name.trim();
  const wanted = trimmed.toLowerCase();
  let nameMessage: string | null = null;
  if (trimmed === "") nameMessage = "Escribe un nombre.";
  else if (Object.values(floors).some((floor) => String(floor.name ?? "").trim().toLowerCase() === wanted)) {
    nameMessage = "Ya existe un piso con ese nombre.";
  }
  const folderEmpty = folder.trim() === "" || (folderFollowsName && floorFolderName(name, floors) === "");
  return { name: nameMessage, folder: folderEmpty ? "Indica la carpeta del piso." : null };
}

/** The preview's proposal when it is one, not an error. */
export function previewProposal(answer: ImportPreview | null | undefined): ImportProposal | null {
  if (!answer || typeof answer !== "object" || "error" in answer) return null;
  return answer;
}

const listOf = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

/** How many agent definitions the preview found. */
export function previewAgentCount(proposal: ImportProposal | null): number {
  return proposal ? listOf(proposal.agents).length : 0;
}

/** A folder holds a project when its preview lists an agent, an instructions file or a doc. */
export function projectFound(proposal: ImportProposal | null): boolean {
  if (!proposal) return false;
  return previewAgentCount(proposal) > 0 || listOf(proposal.instructions).length > 0 || listOf(proposal.docs).length > 0;
}

/** What a found project brings, as the tick box lists it. */
export function projectParts(proposal: ImportProposal): string[] {
  const parts: string[] = [];
  const agents = previewAgentCount(proposal);
  const instructions = listOf(proposal.instructions).map(String);
  const docs = listOf(proposal.docs).length;
  if (agents > 0) parts.push(`${counted(agents, "agente", "agentes")} (a la plantilla)`);
  if (instructions.length > 0) parts.push(instructions.join(" y "));
  if (docs > 0) parts.push(`índice de ${counted(docs, "documento", "documentos")}`);
  return parts;
}

/** The import's tick box for the documentation: how many Markdown files its index lists. */
export function docsIndexLine(count: number): string {
  return `Índice de documentación: ${counted(count, "archivo .md", "archivos .md")} (no se copian; los agentes saben dónde buscar)`;
}

const textList = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : [];

/** What an import brought into a floor; the record comes from the backend unchecked beyond being a record. */
export function floorProjectLine(project: FloorProject): string {
  const instructions = textList(project.instructions);
  let line = `Proyecto: ${instructions.length > 0 ? instructions.join(" y ") : "sin instrucciones"}`;
  if (project.docs === true) line += " · índice de documentación";
  const skills = textList(project.skills).length;
  if (skills >= 1) line += ` · ${counted(skills, "skill", "skills")} (no se cargan)`;
  return line;
}

/** Archiving a floor retires its working agents: "Se retira 1 agente: Ana.", "Se retiran 2 agentes: Ana, Luis.". */
export function retiredAgentsLine(names: readonly string[]): string {
  if (names.length === 0) return "No tiene agentes.";
  const verb = countForm(names.length, "Se retira", "Se retiran");
  return `${verb} ${counted(names.length, "agente", "agentes")}: ${names.join(", ")}.`;
}

/** Archiving a floor cancels its open tasks: "Se cancela 1 tarea abierta.", "Se cancelan 3 tareas abiertas.". */
export function cancelledTasksLine(count: number): string {
  if (count === 0) return "No tiene tareas abiertas.";
  return `${countForm(count, "Se cancela", "Se cancelan")} ${counted(count, "tarea abierta", "tareas abiertas")}.`;
}

/** What a change of the floor's folder does to the agents that work in the current one. */
export function folderChangeNote(floor: Floor, agents: readonly Agent[], simulated: boolean): string {
  const affected = agents.filter(
    (agent) =>
      agent.floorId === floor.id &&
      agent.status !== "retired" &&
      Array.isArray(agent.allowedPaths) &&
      agent.allowedPaths.includes(floor.rootPath),
  );
  let note: string;
  if (affected.length === 0) {
    note = "Ningún agente del piso usa la carpeta actual.";
  } else {
    const n = affected.length > 1 ? "n" : "";
    const names = affected.map((agent) => agent.name).join(", ");
    note = `${names} pasará${n} a trabajar en la carpeta nueva y empezará${n} una conversación nueva con Claude (el chat del calvorna se conserva).`;
  }
  return simulated ? `${note} En el simulador la carpeta no se crea en el disco.` : note;
}

export interface FloorSettingsForm {
  name: string;
  color: string;
  folder: string;
  createFolder: boolean;
}

/** Settings can be saved with a name and a folder of at least 3 characters. */
export function floorSettingsValid(form: FloorSettingsForm): boolean {
  return form.name.trim() !== "" && form.folder.trim().length >= 3;
}

/** The changes to send: only the fields that differ from the floor as it stands, and always `createFolder`. */
export function floorChanges(floor: Floor, form: FloorSettingsForm): FloorChanges {
  const name = form.name.trim();
  const folder = form.folder.trim();
  return {
    ...(name !== floor.name ? { name } : {}),
    ...(form.color !== floor.color ? { color: form.color } : {}),
    ...(folder !== floor.rootPath ? { rootPath: folder } : {}),
    createFolder: form.createFolder,
  };
}
