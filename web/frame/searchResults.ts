import { activeFloorsByLevel } from "../core/floors";
import { formatTime } from "../core/format";
import type { KeyedMap } from "../core/keyedMap";
import type { ListedAgent } from "../core/listedAgents";
import type { Floor, Message, Task } from "../core/records";
import { roleIcon, roleLabel, type RoleTable } from "../core/roles";
import type { AppActions } from "../core/store";

export type SearchKind = "Acción" | "Piso" | "Agente" | "Tarea" | "Mensaje";

export interface SearchResult {
  /** Unique within one list. */
  id: string;
  kind: SearchKind;
  title: string;
  detail?: string;
  run(): void;
}

export const searchLimits = {
  /** The backend's message search is asked for texts at least this long (trimmed). */
  backendMinLength: 3,
  backendPauseMs: 200,
  messages: 20,
  excerptBefore: 40,
  excerptAfter: 80,
  results: 60,
} as const;

const combiningMarks = /[\u0300-\u036f]/g;

/** Lower case, decomposed, without accents: "Diseño" and "diseno" fold alike. */
export function foldForSearch(text: string): string {
  return text.toLowerCase().normalize("NFD").replace(combiningMarks, "");
}

/**
 * Folds `text` a character at a time, keeping for each folded character the
 * index in `text` it came from, so a match found in the folded text can be
 * cut from the original even where folding changed the length (a decomposed
 * "é" is two characters before and one after).
 */
function foldWithSource(text: string): { folded: string; source: number[] } {
  let folded = "";
  const source: number[] = [];
  let index = 0;
  for (const char of text) {
    const piece = foldForSearch(char);
    folded += piece;
    for (let i = 0; i < piece.length; i++) source.push(index);
    index += char.length;
  }
  return { folded, source };
}

/** The part of a message around the match: up to 40 characters before it and 80 after its start, blanks collapsed. */
export function messageExcerpt(text: string, foldedQuery: string): string {
  const { folded, source } = foldWithSource(text);
  const found = folded.indexOf(foldedQuery);
  const at = found < 0 ? 0 : source[found]!;
  let start = Math.max(0, at - searchLimits.excerptBefore);
  let end = Math.min(text.length, at + searchLimits.excerptAfter);
  // Never split a character made of two UTF-16 units, nor start on the accent of a letter left out.
  if (start > 0 && /[\udc00-\udfff]/.test(text[start]!)) start += 1;
  while (start > 0 && start < at && /[\u0300-\u036f]/.test(text[start]!)) start += 1;
  if (end < text.length && /[\ud800-\udbff]/.test(text[end - 1]!)) end -= 1;
  return text.slice(start, end).replace(/\s+/g, " ");
}

function newestMatches(messages: readonly Message[], query: string, from: number): Message[] {
  const found: Message[] = [];
  for (let i = messages.length - 1; i >= from && found.length < searchLimits.messages; i--) {
    if (foldForSearch(messages[i]!.text).includes(query)) found.push(messages[i]!);
  }
  return found.reverse();
}

/**
 * The palette's view of the chat held in the store: for a text, the newest
 * messages that hold it (at most as many as the palette lists), oldest first.
 * Chat lines are only ever appended, so a longer list is searched only in its
 * new tail, and the same array comes back while no new line matches; any
 * other change of the list, or of the text, searches it whole.
 */
export function storedMessageMatcher(): (text: string, messages: readonly Message[]) => readonly Message[] {
  let held: { query: string; messages: readonly Message[]; matches: readonly Message[] } | null = null;
  return (text, messages) => {
    const query = foldForSearch(text.trim());
    if (held !== null && held.query === query && held.messages === messages) return held.matches;
    const before = held?.query === query ? held.messages : null;
    const appended =
      before !== null &&
      before.length > 0 &&
      messages.length >= before.length &&
      messages[before.length - 1] === before[before.length - 1];
    let matches: readonly Message[];
    if (appended) {
      const fresh = newestMatches(messages, query, before.length);
      matches = fresh.length === 0 ? held!.matches : [...held!.matches, ...fresh].slice(-searchLimits.messages);
    } else {
      matches = newestMatches(messages, query, 0);
    }
    held = { query, messages, matches };
    return matches;
  };
}

export interface SearchInput {
  floors: Readonly<Record<string, Floor>>;
  agents: KeyedMap<ListedAgent>;
  tasks: Readonly<Record<string, Task>>;
  messages: readonly Message[];
  roles: RoleTable;
  selectedFloorId: string | null;
}

type SearchActions = Pick<AppActions, "openDialog" | "enterFloor" | "selectAgent">;

function fixedActions(input: SearchInput, act: SearchActions): SearchResult[] {
  const floorId = input.selectedFloorId ?? undefined;
  const action = (id: string, title: string, open: () => void): SearchResult => ({ id, kind: "Acción", title, run: open });
  return [
    action("a-new", "Nuevo agente", () => act.openDialog({ kind: "createAgent", floorId })),
    action("a-appr", "Aprobaciones pendientes", () => act.openDialog({ kind: "approvals" })),
    action("a-tasks", "Tareas", () => act.openDialog({ kind: "tasks" })),
    action("a-report", "Reporte de hoy", () => act.openDialog({ kind: "report" })),
    action("a-eco", "Economía: nómina, balance y movimientos", () => act.openDialog({ kind: "economy" })),
    action("a-roster", "Plantilla del piso", () => act.openDialog({ kind: "roster", floorId })),
    action("a-import", "Importar proyecto", () => act.openDialog({ kind: "import" })),
    action("a-roles", "Roles", () => act.openDialog({ kind: "roles" })),
    action("a-hist", "Historial", () => act.openDialog({ kind: "history" })),
    action("a-floor", "Nuevo piso", () => act.openDialog({ kind: "createFloor" })),
  ];
}

/**
 * What the palette lists for `text`: floors, agents, tasks, messages (the
 * backend's answer first, newest first) and actions, cut to 60. An empty text
 * lists the actions alone.
 */
export function searchResults(text: string, input: SearchInput, backendAnswer: readonly Message[], act: SearchActions): SearchResult[] {
  const query = foldForSearch(text.trim());
  const actions = fixedActions(input, act);
  if (query === "") return actions;
  const matches = (field: string | null | undefined) => Boolean(field) && foldForSearch(field!).includes(query);
  const close = () => act.openDialog(null);
  const floorName = (id: string) => (Object.hasOwn(input.floors, id) ? input.floors[id]!.name : undefined);
  const results: SearchResult[] = [];

  for (const floor of activeFloorsByLevel(input.floors)) {
    if (!matches(floor.name) && !matches(floor.rootPath)) continue;
    results.push({
      id: `f-${floor.id}`,
      kind: "Piso",
      title: floor.name,
      detail: floor.rootPath,
      run: () => {
        act.enterFloor(floor.id);
        close();
      },
    });
  }

  for (const agent of Object.values(input.agents)) {
    if (agent.status === "retired") continue;
    const role = roleLabel(input.roles, agent.role);
    if (!matches(agent.name) && !matches(role)) continue;
    results.push({
      id: `g-${agent.id}`,
      kind: "Agente",
      title: `${roleIcon(input.roles, agent.role)} ${agent.name}`,
      detail: `${role} · ${floorName(agent.floorId) ?? ""}`,
      run: () => {
        act.enterFloor(agent.floorId);
        act.selectAgent(agent.id);
        close();
      },
    });
  }

  for (const task of Object.values(input.tasks)) {
    if (task.status === "cancelled") continue;
    if (!matches(task.title) && !matches(task.description)) continue;
    results.push({
      id: `t-${task.id}`,
      kind: "Tarea",
      title: task.title,
      detail: floorName(task.floorId),
      run: () => act.openDialog({ kind: "tasks", floorId: task.floorId, taskId: task.id }),
    });
  }

  const listed = new Set<string>();
  const messagesNewestFirst = [...backendAnswer].reverse().concat([...input.messages].reverse());
  for (const message of messagesNewestFirst) {
    if (listed.size >= searchLimits.messages) break;
    if (listed.has(message.id) || !matches(message.text)) continue;
    listed.add(message.id);
    const agent = Object.hasOwn(input.agents, message.agentId) ? input.agents[message.agentId] : undefined;
    results.push({
      id: `m-${message.id}`,
      kind: "Mensaje",
      title: `${message.role === "user" ? "Tú → " : ""}${agent?.name ?? "?"}: …${messageExcerpt(message.text, query)}…`,
      detail: formatTime(message.ts),
      run: () => {
        if (agent) {
          act.enterFloor(agent.floorId);
          act.selectAgent(agent.id);
        }
        close();
      },
    });
  }

  for (const action of actions) if (matches(action.title)) results.push(action);
  return results.slice(0, searchLimits.results);
}
