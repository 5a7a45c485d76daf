import type { DialogKind, DialogRequest } from "../core/dialogs";

export interface DialogKindInfo {
  title: string;
  wide: boolean;
  /** Whether the view gets an `onClose` to close itself after saving. */
  closes: boolean;
  /** The request fields whose change builds the view anew while the same kind stays open. */
  rebuildOn: readonly ("floorId" | "agentId" | "rootPath")[];
}

export const dialogTable: Readonly<Record<DialogKind, DialogKindInfo>> = {
  createFloor: { title: "Nuevo piso", wide: false, closes: true, rebuildOn: [] },
  createAgent: { title: "Nuevo agente", wide: true, closes: true, rebuildOn: ["floorId"] },
  undo: { title: "Deshacer lo que hizo", wide: true, closes: true, rebuildOn: ["agentId"] },
  backups: { title: "Copias de seguridad", wide: true, closes: false, rebuildOn: [] },
  trash: { title: "Papelera", wide: false, closes: false, rebuildOn: [] },
  setup: { title: "Configuración inicial", wide: false, closes: true, rebuildOn: [] },
  search: { title: "Buscar", wide: true, closes: false, rebuildOn: [] },
  notifications: { title: "Avisos del escritorio", wide: false, closes: false, rebuildOn: [] },
  roster: { title: "Plantilla del piso", wide: true, closes: false, rebuildOn: ["floorId", "rootPath"] },
  import: { title: "Importar proyecto", wide: true, closes: false, rebuildOn: [] },
  roles: { title: "Roles", wide: true, closes: false, rebuildOn: [] },
  editAgent: { title: "Editar agente", wide: true, closes: true, rebuildOn: ["agentId"] },
  economy: { title: "Economía", wide: true, closes: false, rebuildOn: [] },
  notebook: { title: "Cuaderno", wide: true, closes: true, rebuildOn: ["agentId"] },
  moveAgent: { title: "Mover de piso", wide: false, closes: true, rebuildOn: ["agentId"] },
  tasks: { title: "Tareas", wide: true, closes: false, rebuildOn: [] },
  history: { title: "Historial", wide: true, closes: false, rebuildOn: [] },
  approvals: { title: "Aprobaciones pendientes", wide: false, closes: false, rebuildOn: [] },
  report: { title: "Reporte diario", wide: true, closes: false, rebuildOn: [] },
  floorSettings: { title: "Ajustes del piso", wide: false, closes: true, rebuildOn: ["floorId"] },
  shortcuts: { title: "Atajos de teclado", wide: false, closes: false, rebuildOn: [] },
  archiveFloor: { title: "Archivar piso", wide: false, closes: true, rebuildOn: ["floorId"] },
};

export function dialogInfo(kind: string): DialogKindInfo | undefined {
  return Object.hasOwn(dialogTable, kind) ? dialogTable[kind as DialogKind] : undefined;
}

/**
 * The identity of a request's view: the same key keeps the view and its
 * state, a new key builds it anew. For `roster` the folder counts only when
 * no floor is given.
 */
export function dialogViewKey(request: DialogRequest): string {
  const info = dialogInfo(request.kind);
  if (!info) return request.kind;
  if (request.kind === "roster") {
    return request.floorId ? `roster:floor:${request.floorId}` : `roster:path:${request.rootPath ?? ""}`;
  }
  return [request.kind, ...info.rebuildOn.map((field) => request[field] ?? "")].join(":");
}
