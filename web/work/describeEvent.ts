// One line of the history for one past event. Names are looked up when the
// line is drawn, so a renamed agent shows its name of today.

import { eventProblem } from "../core/eventCheck";
import type { BackendEvent } from "../core/events";
import { agentStateStyles } from "../core/floors";
import { truncateText } from "../core/format";
import type { Agent, Floor, TaskStatus } from "../core/records";
import { approvalText } from "../core/agentFigures";

export interface HistoryLine {
  icon: string;
  text: string;
}

export const taskStatusWords: Readonly<Record<TaskStatus, string>> = {
  todo: "por hacer",
  doing: "en curso",
  waiting: "esperando",
  interrupted: "interrumpida",
  done: "hecha",
  cancelled: "cancelada",
};

type Agents = Readonly<Record<string, Agent>>;
type Floors = Readonly<Record<string, Floor>>;

const shownTypes = new Set<string>([
  "floor.created",
  "floor.archived",
  "agent.created",
  "agent.retired",
  "agent.state",
  "agent.message",
  "agent.tool",
  "agent.approval.requested",
  "agent.approval.resolved",
  "agent.handoff",
  "agent.moved",
  "agent.paused",
  "agent.resumed",
  "task.created",
  "task.updated",
  "visitor.gone",
]);

/**
 * The event a history record carries, when it is one the history shows and
 * it is well formed: records come from the backend and are checked like
 * pushed events.
 */
export function shownEvent(payload: unknown): BackendEvent | null {
  if (typeof payload !== "object" || payload === null) return null;
  const type = (payload as { type?: unknown }).type;
  if (typeof type !== "string" || !shownTypes.has(type)) return null;
  return eventProblem(payload) === null ? (payload as BackendEvent) : null;
}

/** The history line of an event, or null for the events the history does not show. */
export function describeEvent(payload: unknown, agents: Agents, floors: Floors): HistoryLine | null {
  const event = shownEvent(payload);
  if (!event) return null;
  const name = (agentId: string) => (Object.hasOwn(agents, agentId) ? agents[agentId].name : "agente");
  const floorName = (floorId: string) => (Object.hasOwn(floors, floorId) ? floors[floorId].name : "piso");

  switch (event.type) {
    case "floor.created":
      return { icon: "🏢", text: `Piso creado: ${event.floor.name}` };
    case "floor.archived":
      return { icon: "📦", text: `Piso archivado: ${floorName(event.floorId)}` };
    case "agent.created":
      return { icon: "➕", text: `Agente creado: ${event.agent.name}` };
    case "agent.retired":
      return { icon: "👋", text: `${name(event.agentId)} se retiró` };
    case "agent.state": {
      if (event.state === "error") {
        return { icon: "!", text: `${name(event.agentId)}: error${event.detail ? ` — ${event.detail}` : ""}` };
      }
      // Rest and each tool step of the work are told by other lines.
      if (event.state === "idle" || (event.state === "working" && event.detail)) return null;
      return { icon: "·", text: `${name(event.agentId)}: ${agentStateStyles[event.state].label.toLowerCase()}` };
    }
    case "agent.message": {
      const fromUser = event.role === "user";
      return {
        icon: fromUser ? "🗨" : "💬",
        text: `${fromUser ? "Tú → " : ""}${name(event.agentId)}: ${truncateText(event.text)}`,
      };
    }
    case "agent.tool":
      return { icon: "🔧", text: `${name(event.agentId)}: ${event.summary}` };
    case "agent.approval.requested":
      return { icon: "?", text: `${name(event.agentId)} pidió aprobación: ${approvalText(event.description)}` };
    case "agent.approval.resolved":
      return event.approved
        ? { icon: "✓", text: "Aprobación concedida" }
        : { icon: "✗", text: "Aprobación negada" };
    case "agent.handoff":
      return {
        icon: "🤝",
        text: `${name(event.fromId)} le pasó a ${name(event.toId)}: ${truncateText(event.summary)}`,
      };
    case "agent.moved":
      return { icon: "🛗", text: `${name(event.agentId)} se mudó a ${floorName(event.floorId)}` };
    case "agent.paused":
      return { icon: "Zz", text: `${name(event.agentId)} en pausa` };
    case "agent.resumed":
      return { icon: "▶", text: `${name(event.agentId)} reanudado` };
    case "task.created":
      return { icon: "📝", text: `Tarea creada: ${event.task.title}` };
    case "task.updated":
      return { icon: "📝", text: `Tarea "${event.task.title}" → ${taskStatusWords[event.task.status]}` };
    case "visitor.gone":
      return { icon: "🚪", text: "Una sesión externa se fue" };
    default:
      return null;
  }
}
