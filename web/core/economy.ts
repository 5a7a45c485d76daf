import type { EconomySettings, Task, TaskSize } from "./records";

/** Account key of the building's own cash; each floor's account is its id. */
export const buildingAccount = "building";

export const sizeLabels: Readonly<Record<TaskSize, string>> = {
  S: "pequeña",
  M: "mediana",
  L: "grande",
};

export const defaultEconomySettings: EconomySettings = {
  enabled: true,
  currency: "🍌",
  floorCapital: 1000,
  buildingCapital: 1000,
  taskValue: { S: 100, M: 300, L: 800 },
  defaultSize: "M",
  handoffSize: "S",
  qualityBonus: 0.1,
  salary: {
    developer: 120,
    manager: 120,
    designer: 100,
    finance: 100,
    support: 70,
    content: 70,
    researcher: 70,
    qa: 70,
  },
  defaultSalary: 100,
  modelFactor: { opus: 2, sonnet: 1, haiku: 0.5, ollama: 0.25 },
  rentRate: 0.1,
  operations: false,
  usdToCurrency: 100,
};

/** Nearest integer, halves towards positive infinity. */
export function roundHalfUp(value: number): number {
  // Adding a half to a whole number near the exact limit lands on the next one.
  if (Number.isInteger(value)) return value;
  return Math.floor(value + 0.5);
}

export function effectiveTaskSize(task: Pick<Task, "size">, settings: EconomySettings): TaskSize {
  return task.size ?? settings.defaultSize;
}

export interface Invoice {
  amount: number;
  note: string;
}

/** The "invoice" entry of a task being finished: its size's value plus the quality bonus when assigned. */
export function taskInvoice(task: Pick<Task, "size" | "agentId" | "title">, settings: EconomySettings): Invoice {
  const size = effectiveTaskSize(task, settings);
  const value = settings.taskValue[size];
  const bonus = task.agentId ? roundHalfUp(value * settings.qualityBonus) : 0;
  let note = `Tarea «${task.title}» (${sizeLabels[size]})`;
  if (bonus !== 0) note += ` +${roundHalfUp(settings.qualityBonus * 100)} %`;
  return { amount: value + bonus, note };
}
