// The move, pending-approvals and archive dialogs: they hold no state and
// always show what the store holds.

import { beforeEach, describe, expect, it, vi } from "vitest";
import { formatTime } from "../core/format";
import type { Agent, Approval, Floor, Task } from "../core/records";
import { appStore } from "../core/store";
import { makeAgent, makeApproval, makeFloor, makeTask } from "../core/testFixtures";
import { mount, press, run } from "../frame/testing";
import { ApprovalsDialog } from "./ApprovalsDialog";
import { ArchiveFloorDialog } from "./ArchiveFloorDialog";
import { MoveAgentDialog } from "./MoveAgentDialog";
import { buttonNamed, recordingBackend, type Call } from "./testing";
import { releasedAfterEach } from "./manageTesting";

const held = releasedAfterEach();
let calls: Call[];
const closed = vi.fn();

beforeEach(() => {
  calls = recordingBackend();
  closed.mockClear();
});

const byId = <T extends { id: string }>(list: T[]) => Object.fromEntries(list.map((item) => [item.id, item]));
function setStore(fields: { floors?: Floor[]; agents?: Agent[]; approvals?: Approval[]; tasks?: Task[] }) {
  run(() =>
    appStore.setState({
      ...(fields.floors && { floors: byId(fields.floors) }),
      ...(fields.agents && { agents: byId(fields.agents) }),
      ...(fields.approvals && { approvals: byId(fields.approvals) }),
      ...(fields.tasks && { tasks: byId(fields.tasks) }),
    }),
  );
}
const root = () => held.view!.container;
const texts = (selector: string) => [...root().querySelectorAll(selector)].map((e) => e.textContent);

describe("MoveAgentDialog", () => {
  const floors = [
    makeFloor({ id: "f1", name: "Uno", level: 1, color: "#1D9E75" }),
    makeFloor({ id: "f2", name: "Dos", level: 2 }),
    makeFloor({ id: "f3", name: "Tres", level: 3 }),
    makeFloor({ id: "old", name: "Viejo", level: 4, status: "archived" }),
  ];
  const lucia = makeAgent({ id: "a1", floorId: "f1", name: "Lucía", role: "designer" });
  const crowd = (floorId: string, n: number) => Array.from({ length: n }, (_, i) => makeAgent({ id: `${floorId}-${i}`, floorId }));
  const open = () => (held.view = mount(<MoveAgentDialog agentId="a1" onClose={closed} />));

  it("lists the other active floors, highest first, full ones disabled, and moves on a click", () => {
    setStore({ floors, agents: [lucia, ...crowd("f3", 6), ...crowd("f2", 2)] });
    open();
    expect(root().querySelector("strong")?.textContent).toBe("Lucía");
    expect(root().querySelector(".move-agent-role")?.textContent).toBe("🎨 Diseño · ahora en Uno");
    const buttons = [...root().querySelectorAll<HTMLButtonElement>(".floor-button")];
    expect(buttons.map((b) => [b.textContent, b.disabled])).toEqual([
      ["Treslleno", true],
      ["Dos2/6", false],
    ]);
    press(buttons[1]);
    expect(calls).toEqual([["moveAgent", ["a1", "f2"]]]);
    expect(closed).toHaveBeenCalledOnce();
  });

  it("says there is no other floor, shows a missing floor as a dash, and follows the agent's disappearance", () => {
    setStore({ floors: [floors[1]], agents: [{ ...lucia, floorId: "f2" }] });
    open();
    expect(texts(".dialog-muted")).toEqual(["No hay otros pisos activos."]);
    setStore({ agents: [{ ...lucia, floorId: "gone" }] });
    expect(root().querySelector(".move-agent-role")?.textContent).toBe("🎨 Diseño · ahora en —");
    expect(texts(".floor-button strong")).toEqual(["Dos"]);
    setStore({ agents: [] });
    expect(root().textContent).toBe("Ese agente ya no existe.");
  });
});

describe("ApprovalsDialog", () => {
  const floors = [makeFloor({ id: "f1", name: "Tienda", color: "#D85A30" })];
  const agents = [makeAgent({ id: "a1", floorId: "f1", name: "Lucía", role: "qa" })];
  const open = () => (held.view = mount(<ApprovalsDialog />));

  it("lists pending approvals oldest first, with the agent, floor and time, and drops the request prefix", () => {
    setStore({
      floors,
      agents,
      approvals: [
        makeApproval({ id: "p2", agentId: "a1", ts: "2026-12-13T10:05:00.000Z", description: "esperando aprobación:   npm test" }),
        makeApproval({ id: "p1", agentId: "ghost", ts: "2026-12-13T09:00:00.000Z", description: "rm -rf dist" }),
        makeApproval({ id: "p0", agentId: "a1", ts: "2026-12-13T08:00:00.000Z", status: "approved" }),
      ],
    });
    open();
    expect(texts(".approval-who")).toEqual([
      `Agente· — · ${formatTime("2026-12-13T09:00:00.000Z")}`,
      `🧪 Lucía· Tienda · ${formatTime("2026-12-13T10:05:00.000Z")}`,
    ]);
    expect(texts(".approval-description")).toEqual(["rm -rf dist", "npm test"]);
    const dots = [...root().querySelectorAll<HTMLElement>(".approval-dot")];
    expect(dots[1].style.background).toBe("rgb(216, 90, 48)");
  });

  it("shows the command a payload carries as text beside a different description", () => {
    setStore({
      floors,
      agents,
      approvals: [
        makeApproval({ id: "p1", agentId: "a1", ts: "2026-12-13T09:00:00.000Z", description: "Quiere ejecutar un comando", payload: { command: "<b>npm</b> run build" } }),
        makeApproval({ id: "p2", agentId: "a1", ts: "2026-12-13T09:01:00.000Z", description: "npm test", payload: { command: "npm test" } }),
        makeApproval({ id: "p3", agentId: "a1", ts: "2026-12-13T09:02:00.000Z", description: "leer", payload: { command: 42 } }),
      ],
    });
    open();
    expect(texts(".approval-command")).toEqual(["<b>npm</b> run build"]);
    expect(root().querySelector(".approval-command b")).toBeNull();
  });

  it("approves and denies keeping the dialog open, and jumps to the agent", () => {
    setStore({ floors, agents, approvals: [makeApproval({ id: "p1", agentId: "a1" })] });
    run(() => appStore.getState().openDialog({ kind: "approvals" }));
    open();
    press(buttonNamed(root(), "Aprobar"));
    press(buttonNamed(root(), "Negar"));
    expect(calls).toEqual([
      ["resolveApproval", ["p1", true]],
      ["resolveApproval", ["p1", false]],
    ]);
    expect(appStore.getState().dialog).toEqual({ kind: "approvals" });
    run(() => appStore.getState().applyEvent({ type: "agent.approval.resolved", ts: "2026-12-13T10:00:00.000Z", approvalId: "p1", approved: true }));
    expect(texts(".dialog-muted")).toEqual(["No hay nada esperando tu aprobación."]);

    setStore({ approvals: [makeApproval({ id: "p2", agentId: "a1" })] });
    press(buttonNamed(root(), "Ver agente"));
    expect(appStore.getState().selectedAgentId).toBe("a1");
    expect(appStore.getState().dialog).toBeNull();
  });
});

describe("ArchiveFloorDialog", () => {
  const floor = makeFloor({ id: "f1", name: "Tienda", color: "#D85A30", rootPath: "C:\\dev\\tienda" });
  const open = () => (held.view = mount(<ArchiveFloorDialog floorId="f1" onClose={closed} />));
  const effects = () => texts(".archive-effects li");

  it.each<[string, Agent[], Task[], string[]]>([
    ["one agent and one open task", [makeAgent({ id: "a1", floorId: "f1", name: "Lucía" }), makeAgent({ id: "a2", floorId: "f1", status: "retired" })],
      [makeTask({ id: "t1", floorId: "f1", status: "waiting" }), makeTask({ id: "t2", floorId: "f1", status: "done" })],
      ["Se retira 1 agente: Lucía.", "Se cancela 1 tarea abierta."]],
    ["two of each", [makeAgent({ id: "a1", floorId: "f1", name: "Lucía" }), makeAgent({ id: "a2", floorId: "f1", name: "Tomás", status: "paused" })],
      [makeTask({ id: "t1", floorId: "f1" }), makeTask({ id: "t2", floorId: "f1", status: "doing" }), makeTask({ id: "t3", floorId: "f2" })],
      ["Se retiran 2 agentes: Lucía, Tomás.", "Se cancelan 2 tareas abiertas."]],
    ["nothing", [makeAgent({ id: "a1", floorId: "f2" })], [makeTask({ id: "t1", floorId: "f1", status: "cancelled" })],
      ["No tiene agentes.", "No tiene tareas abiertas."]],
  ])("lists what goes with %s", (_, agents, tasks, lines) => {
    setStore({ floors: [floor], agents, tasks });
    open();
    expect(root().querySelector(".archive-intro")?.textContent).toBe(
      "Vas a archivar el piso Tienda. Deja de verse en el calvorna, pero su historial se conserva.",
    );
    expect(root().querySelector<HTMLElement>(".archive-intro strong")?.style.color).toBe("rgb(216, 90, 48)");
    expect(effects()).toEqual([...lines, "No se borra nada de la carpeta C:\\dev\\tienda."]);
  });

  it("archives, clears the floor selection and returns to the whole building", () => {
    setStore({ floors: [floor] });
    run(() => appStore.getState().enterFloor("f1"));
    open();
    press(buttonNamed(root(), "Archivar Tienda"));
    expect(calls).toEqual([["archiveFloor", ["f1"]]]);
    expect(appStore.getState().selectedFloorId).toBeNull();
    expect(appStore.getState().cameraMode).toBe("cut");
    expect(closed).toHaveBeenCalledOnce();
  });

  it("says the floor is archived once it is, or when it is gone", () => {
    setStore({ floors: [floor] });
    open();
    run(() => appStore.getState().applyEvent({ type: "floor.archived", ts: "2026-12-13T10:00:00.000Z", floorId: "f1" }));
    expect(root().textContent).toBe("Ese piso ya está archivado.");
    setStore({ floors: [] });
    expect(root().textContent).toBe("Ese piso ya está archivado.");
  });
});
