import { counted } from "../core/counted";
import type { ScannedProject } from "../core/link";

/** The vendor's API key: its prefix, then at least 20 letters, digits, "_" or "-". */
export const apiKeyPrefix = "sk-ant-";
const apiKeyPattern = /^sk-ant-[A-Za-z0-9_-]{20,}$/;

export function isApiKey(text: string): boolean {
  return apiKeyPattern.test(text.trim());
}

/** The eight colours given, in turn, to floors made from found projects. */
export const projectFloorColors = [
  "#1D9E75",
  "#7F77DD",
  "#D85A30",
  "#EF9F27",
  "#378ADD",
  "#D4537E",
  "#3E8E9E",
  "#8C6A4F",
] as const;

/** What a found project holds, as its line in the list: "3 agentes · CLAUDE.md · documentación". */
export function projectFacts(project: ScannedProject): string {
  return [
    project.agents !== 0 ? counted(project.agents, "agente", "agentes") : "",
    project.instructions.join(" y "),
    project.docs ? "documentación" : "",
    project.floorId ? "ya es un piso" : "",
  ]
    .filter((part) => part !== "")
    .join(" · ");
}

/** How many floors the wizard had the backend make: "1 piso creado", "2 pisos creados". */
export function floorsCreated(count: number): string {
  return counted(count, "piso creado", "pisos creados");
}
