import { describe, expect, it } from "vitest";
import { backendEventTypes } from "../core/eventCheck";
import type { EventBody } from "../core/events";
import { emptySnapshot } from "../../tests/backend/testBackend";
import { defaultEconomySettings } from "../core/economy";
import { builtInRoles } from "../core/roles";
import { event, makeAgent, makeFloor, makeTask, makeVisitor } from "../core/testFixtures";
import { describeEvent } from "./describeEvent";

const agents = {
  a1: makeAgent({ id: "a1", floorId: "f1", name: "Lucía" }),
  a2: makeAgent({ id: "a2", floorId: "f1", name: "Tomás" }),
};
const floors = { f1: makeFloor({ id: "f1", name: "Tienda online" }), f2: makeFloor({ id: "f2", name: "App móvil" }) };
const long = "x".repeat(200);
const cut = `${"x".repeat(139)}…`;

// One event of every type, with the line it gives (null: not shown).
const cases: [string, EventBody, [string, string] | null][] = [
  ["snapshot", { type: "snapshot", snapshot: emptySnapshot }, null],
  ["floor.created", { type: "floor.created", floor: makeFloor({ id: "f9", name: "Nuevo" }) }, ["🏢", "Piso creado: Nuevo"]],
  ["floor.updated", { type: "floor.updated", floor: floors.f1 }, null],
  ["floor.archived", { type: "floor.archived", floorId: "f2" }, ["📦", "Piso archivado: App móvil"]],
  ["floor.archived, unknown floor", { type: "floor.archived", floorId: "zz" }, ["📦", "Piso archivado: piso"]],
  ["agent.created", { type: "agent.created", agent: makeAgent({ id: "a9", floorId: "f1", name: "Nora" }) }, ["➕", "Agente creado: Nora"]],
  ["agent.updated", { type: "agent.updated", agent: agents.a1 }, null],
  ["agent.state error", { type: "agent.state", agentId: "a1", state: "error" }, ["!", "Lucía: error"]],
  ["agent.state error with detail", { type: "agent.state", agentId: "a1", state: "error", detail: "sin red" }, ["!", "Lucía: error — sin red"]],
  ["agent.state idle", { type: "agent.state", agentId: "a1", state: "idle" }, null],
  ["agent.state working with detail", { type: "agent.state", agentId: "a1", state: "working", detail: "editando" }, null],
  ["agent.state working", { type: "agent.state", agentId: "a1", state: "working" }, ["·", "Lucía: trabajando"]],
  ["agent.state waiting", { type: "agent.state", agentId: "zz", state: "waiting-approval" }, ["·", "agente: esperando aprobación"]],
  ["agent.message user", { type: "agent.message", agentId: "a1", role: "user", text: long }, ["🗨", `Tú → Lucía: ${cut}`]],
  ["agent.message agent", { type: "agent.message", agentId: "a1", role: "agent", text: long }, ["💬", `Lucía: ${cut}`]],
  ["agent.stream", { type: "agent.stream", agentId: "a1", text: "hola" }, null],
  ["agent.tool", { type: "agent.tool", agentId: "a2", tool: "read", summary: "leyó App.tsx" }, ["🔧", "Tomás: leyó App.tsx"]],
  [
    "agent.approval.requested",
    { type: "agent.approval.requested", approvalId: "p1", agentId: "a1", description: "esperando aprobación:   npm test" },
    ["?", "Lucía pidió aprobación: npm test"],
  ],
  ["agent.approval.resolved yes", { type: "agent.approval.resolved", approvalId: "p1", approved: true }, ["✓", "Aprobación concedida"]],
  ["agent.approval.resolved no", { type: "agent.approval.resolved", approvalId: "p1", approved: false }, ["✗", "Aprobación negada"]],
  ["agent.handoff", { type: "agent.handoff", fromId: "a1", toId: "a2", summary: long }, ["🤝", `Lucía le pasó a Tomás: ${cut}`]],
  ["agent.moved", { type: "agent.moved", agentId: "a2", floorId: "f2" }, ["🛗", "Tomás se mudó a App móvil"]],
  ["agent.paused", { type: "agent.paused", agentId: "a1" }, ["Zz", "Lucía en pausa"]],
  ["agent.resumed", { type: "agent.resumed", agentId: "a1" }, ["▶", "Lucía reanudado"]],
  ["agent.retired", { type: "agent.retired", agentId: "a1" }, ["👋", "Lucía se retiró"]],
  ["agent.cost", { type: "agent.cost", agentId: "a1", tokensIn: 1, tokensOut: 1, usd: 0.5 }, null],
  ["agent.checkpoint", { type: "agent.checkpoint", agentId: "a1", at: "2026-12-13T10:00:00.000Z" }, null],
  ["task.created", { type: "task.created", task: makeTask({ id: "t1", floorId: "f1", title: "Portada" }) }, ["📝", "Tarea creada: Portada"]],
  [
    "task.updated",
    { type: "task.updated", task: makeTask({ id: "t1", floorId: "f1", title: "Portada", status: "interrupted" }) },
    ["📝", 'Tarea "Portada" → interrumpida'],
  ],
  ["visitor.seen", { type: "visitor.seen", visitor: makeVisitor({ id: "v1" }) }, null],
  ["visitor.gone", { type: "visitor.gone", visitorId: "v1" }, ["🚪", "Una sesión externa se fue"]],
  ["plan.quota", { type: "plan.quota", quota: { status: "ok" } }, null],
  ["economy.entry", { type: "economy.entry", entry: { id: "e", ts: "x", account: "f1", kind: "salary", amount: -1, note: "" } }, null],
  ["economy.settings", { type: "economy.settings", settings: defaultEconomySettings }, null],
  ["role.updated", { type: "role.updated", role: builtInRoles.developer }, null],
  [
    "roster.updated",
    {
      type: "roster.updated",
      entry: { ...makeAgent({ id: "r1", floorId: "f1" }), description: "" },
    },
    null,
  ],
  ["setup.updated", { type: "setup.updated", setup: { done: true, baseDir: "C:\\dev", ownerName: "", companyName: "" } }, null],
  ["auth.updated", { type: "auth.updated", auth: "plan" }, null],
  ["claude.login", { type: "claude.login", login: { state: "done" } }, null],
  ["notice", { type: "notice", text: "hola" }, null],
];

describe("describeEvent", () => {
  it.each(cases)("%s", (_name, body, line) => {
    const result = describeEvent(event(body), agents, floors);
    expect(result && [result.icon, result.text]).toEqual(line);
  });

  it("has a case for every event type", () => {
    expect(new Set(cases.map(([, body]) => body.type))).toEqual(new Set(backendEventTypes));
  });

  it.each([
    ["no payload", null],
    ["a text", "agent.tool"],
    ["a shown type with a missing field", { type: "agent.tool", ts: "x", agentId: "a1" }],
    ["a task update with an unknown status", event({ type: "task.updated", task: { ...makeTask({ id: "t", floorId: "f1" }), status: "x" as never } })],
  ])("shows no line for a malformed record: %s", (_name, payload) => {
    expect(describeEvent(payload, agents, floors)).toBeNull();
  });
});
