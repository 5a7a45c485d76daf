// Small builders of valid records for tests; each takes the fields a test cares about.
import type { BackendEvent, EventBody } from "./events";
import type { Agent, Approval, Floor, Task, Visitor } from "./records";
import { rolePermissions } from "./roles";

export const ts = "2026-12-13T10:00:00.000Z";

export function makeFloor(fields: Partial<Floor> & { id: string }): Floor {
  return {
    name: `Piso ${fields.id}`,
    slug: fields.id,
    color: "#4A7FC1",
    rootPath: `C:\\dev\\${fields.id}`,
    level: 1,
    status: "active",
    createdAt: ts,
    ...fields,
  };
}

export function makeAgent(fields: Partial<Agent> & { id: string; floorId: string }): Agent {
  return {
    name: `Agente ${fields.id}`,
    role: "developer",
    systemPrompt: "",
    model: { provider: "anthropic", model: "sonnet" },
    allowedPaths: [],
    permissions: rolePermissions("auto", "ask"),
    look: { bodyColor: "#1D9E75", headShape: "round", skinTone: "#E0B090", accessory: "none", accent: "#EF9F27" },
    state: "idle",
    deskIndex: 0,
    costUsd: 0,
    tokensIn: 0,
    tokensOut: 0,
    status: "active",
    createdAt: ts,
    ...fields,
  };
}

export function makeTask(fields: Partial<Task> & { id: string; floorId: string }): Task {
  return {
    title: `Tarea ${fields.id}`,
    description: "",
    status: "todo",
    createdAt: ts,
    updatedAt: ts,
    ...fields,
  };
}

export function makeApproval(fields: Partial<Approval> & { id: string; agentId: string }): Approval {
  return { kind: "command", description: "npm test", payload: null, status: "pending", ts, ...fields };
}

export function makeVisitor(fields: Partial<Visitor> & { id: string }): Visitor {
  return { cwd: "C:\\dev\\web", lastEvent: "PreToolUse", lastSeen: ts, ...fields };
}

/** An event of the given type with `ts` filled in. */
export function event(fields: EventBody & { ts?: string }): BackendEvent {
  return { ts, ...fields } as BackendEvent;
}

/** Where a value holds a number that is not finite, as dotted paths; empty when it holds none. */
export function nonFinitePaths(value: unknown, path = ""): string[] {
  if (typeof value === "number") return Number.isFinite(value) ? [] : [path];
  if (typeof value !== "object" || value === null) return [];
  return Object.entries(value).flatMap(([key, inner]) => nonFinitePaths(inner, path === "" ? key : `${path}.${key}`));
}
