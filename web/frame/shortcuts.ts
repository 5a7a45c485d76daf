import { activeFloorsByLevel } from "../core/floors";
import type { Floor } from "../core/records";
import type { AppState } from "../core/store";
import { openCompactWindow } from "./openCompactWindow";
import { toggleSound } from "../desktop/soundToggle";

export interface ShortcutEntry {
  /** Key names shown as key caps; a "…" among them is shown as text between its neighbours. */
  keys: readonly string[];
  label: string;
  /** Absent for the keys the key handler serves itself (digits, Ctrl+K, Esc). */
  run?: (state: AppState) => void;
}

/** The selected floor when it is an active floor of the building. */
function selectedActiveFloor(state: AppState): Floor | undefined {
  const id = state.selectedFloorId;
  if (id === null || !Object.hasOwn(state.floors, id)) return undefined;
  const floor = state.floors[id]!;
  return floor.status === "active" ? floor : undefined;
}

/** The floor the keys work on: the selected one, else the lowest active floor. */
function keyFloor(state: AppState): Floor | undefined {
  return selectedActiveFloor(state) ?? activeFloorsByLevel(state.floors)[0];
}

const floorInFloorMode = (state: AppState) => (state.cameraMode === "floor" ? (state.selectedFloorId ?? undefined) : undefined);

/** The main window's shortcuts, in the order the help lists them. */
export const shortcutTable: readonly ShortcutEntry[] = [
  { keys: ["1", "…", "9"], label: "Entrar al piso 1–9 (contando desde abajo)" },
  { keys: ["C"], label: "Vista de corte (todo el calvorna)", run: (s) => s.setCameraMode("cut") },
  {
    keys: ["P"],
    label: "Vista de piso (el seleccionado)",
    run: (s) => {
      const floor = keyFloor(s);
      if (floor) s.enterFloor(floor.id);
    },
  },
  { keys: ["]"], label: "Siguiente agente del piso", run: (s) => cycleAgent(s, 1) },
  { keys: ["["], label: "Agente anterior del piso", run: (s) => cycleAgent(s, -1) },
  { keys: ["A"], label: "Aprobaciones pendientes", run: (s) => s.openDialog({ kind: "approvals" }) },
  { keys: ["T"], label: "Tareas", run: (s) => s.openDialog({ kind: "tasks", floorId: floorInFloorMode(s) }) },
  { keys: ["H"], label: "Historial", run: (s) => s.openDialog({ kind: "history", floorId: floorInFloorMode(s) }) },
  { keys: ["R"], label: "Reporte diario", run: (s) => s.openDialog({ kind: "report" }) },
  {
    keys: ["E"],
    label: "Economía: nómina, balance y movimientos",
    run: (s) => s.openDialog({ kind: "economy", floorId: s.selectedFloorId ?? undefined }),
  },
  {
    keys: ["N"],
    label: "Nuevo agente",
    run: (s) => s.openDialog({ kind: "createAgent", floorId: s.selectedFloorId ?? undefined }),
  },
  { keys: ["S"], label: "Sonido sí / no", run: () => toggleSound() },
  { keys: ["M"], label: "Abrir el modo compacto (ventana pequeña)", run: () => openCompactWindow() },
  { keys: ["Ctrl+K"], label: "Buscar agentes, pisos, tareas, mensajes y acciones" },
  { keys: ["Esc"], label: "Cerrar diálogo · deseleccionar · volver al corte" },
  { keys: ["?"], label: "Esta ayuda", run: (s) => s.openDialog({ kind: "shortcuts" }) },
];

/** Fields where keys are typed, not commands: anything editable, and every input, text area and list. */
export function isTypingTarget(element: EventTarget | null): boolean {
  if (!(element instanceof HTMLElement)) return false;
  if (element.isContentEditable) return true;
  return element.tagName === "INPUT" || element.tagName === "TEXTAREA" || element.tagName === "SELECT";
}

/**
 * Selects the next (+1) or previous (−1) working agent of the floor by desk,
 * wrapping at both ends; with none of them selected +1 takes the first and
 * −1 the last.
 */
export function cycleAgent(state: AppState, step: 1 | -1): void {
  const floor = keyFloor(state);
  if (!floor) return;
  const agents = Object.values(state.agents)
    .filter((agent) => agent.floorId === floor.id && agent.status !== "retired")
    .sort((a, b) => a.deskIndex - b.deskIndex);
  if (agents.length === 0) return;
  const at = agents.findIndex((agent) => agent.id === state.selectedAgentId);
  const next = at < 0 ? (step === 1 ? 0 : agents.length - 1) : (at + step + agents.length) % agents.length;
  state.selectAgent(agents[next]!.id);
}

/**
 * A character typed with AltGr: layouts that need it for "[", "]", "@" …
 * report Ctrl+Alt with it, which is no command combination.
 */
function typedWithAltGraph(event: KeyboardEvent): boolean {
  return event.key.length === 1 && event.getModifierState("AltGraph");
}

/** Handles one key press on the main window; the store is read afresh each time. */
export function handleShortcutKey(event: KeyboardEvent, getState: () => AppState): void {
  const altGraph = typedWithAltGraph(event);
  if ((event.ctrlKey || event.metaKey) && !altGraph && event.key.toLowerCase() === "k") {
    event.preventDefault();
    getState().openDialog({ kind: "search" });
    return;
  }
  if (((event.ctrlKey || event.metaKey || event.altKey) && !altGraph) || isTypingTarget(event.target)) return;

  const state = getState();
  if (event.key === "Escape") {
    if (state.dialog) return;
    if (state.selectedAgentId !== null || state.selectedVisitorId !== null) {
      state.selectAgent(null);
      state.selectVisitor(null);
    } else {
      state.setCameraMode("cut");
    }
    return;
  }
  if (state.dialog) return;

  if (/^[1-9]$/.test(event.key)) {
    const floor = activeFloorsByLevel(state.floors)[Number(event.key) - 1];
    if (floor) state.enterFloor(floor.id);
    return;
  }

  const name = event.key.length > 1 ? event.key : event.key.toUpperCase();
  const entry = shortcutTable.find((candidate) => candidate.keys.includes(name));
  if (entry?.run) {
    event.preventDefault();
    entry.run(state);
  }
}

/** Listens to key presses on the whole window; returns the function that stops it. */
export function installKeyboardShortcuts(getState: () => AppState): () => void {
  const onKey = (event: KeyboardEvent) => handleShortcutKey(event, getState);
  window.addEventListener("keydown", onKey);
  return () => window.removeEventListener("keydown", onKey);
}
