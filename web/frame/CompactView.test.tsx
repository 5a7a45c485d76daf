// The compact view over its own link to the socket.io test backend: what it
// lists and in which order, the exact answers it sends, its notice, and that
// chat and tool traffic does not redraw it.
import { Profiler } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TestBackend, type CommandCall, type Reply } from "../../tests/backend/testBackend";
import { until } from "../../tests/backend/until";
import type { Snapshot } from "../core/events";
import { defaultEconomySettings } from "../core/economy";
import { builtInRoles } from "../core/roles";
import { initialStoreData } from "../core/state";
import { appStore } from "../core/store";
import { makeAgent, makeApproval, makeFloor, makeTask, makeVisitor } from "../core/testFixtures";
import { CompactView } from "./CompactView";
import { mount, run, type Mounted } from "./testing";

let backend: TestBackend | undefined;
vi.mock("../core/link", async (original) => {
  const link = await original<typeof import("../core/link")>();
  return {
    ...link,
    // The view links to wherever the test backend listens.
    connectBackend: (handlers: Parameters<typeof link.connectBackend>[0], force: boolean) =>
      link.connectBackend(handlers, force, backend!.url),
  };
});

const sound = { enabled: false, volume: 0.5, ambient: true };
let view: Mounted | undefined;

beforeEach(() => appStore.setState(initialStoreData(sound)));
afterEach(async () => {
  view?.unmount();
  view = undefined;
  await backend?.close();
  backend = undefined;
});

const building: Snapshot = {
  floors: [
    makeFloor({ id: "f1", name: "Tienda online", level: 1, color: "#1D9E75" }),
    makeFloor({ id: "f3", name: "Ático", level: 3, color: "#D85A30" }),
    makeFloor({ id: "f2", name: "App móvil", level: 2, color: "#4A7FC1" }),
    makeFloor({ id: "f0", name: "Viejo", level: 4, status: "archived" }),
  ],
  agents: [
    makeAgent({ id: "a2", floorId: "f1", name: "Beto", deskIndex: 3, state: "working", stateDetail: "leyendo", currentTaskId: "t1" }),
    makeAgent({ id: "a1", floorId: "f1", name: "Ana", deskIndex: 0, role: "manager", stateDetail: "pensando en voz alta" }),
    makeAgent({ id: "a3", floorId: "f2", name: "Rita", deskIndex: 1, status: "retired" }),
  ],
  tasks: [makeTask({ id: "t1", floorId: "f1", title: "Maquetar la portada", status: "doing", agentId: "a2" })],
  messages: [],
  approvals: [
    makeApproval({ id: "p3", agentId: "a1", ts: "2026-12-13T10:05:00.000Z", description: "esperando aprobación:   npm publish" }),
    makeApproval({ id: "p1", agentId: "a3", ts: "2026-12-13T09:58:00.000Z", description: "rm -rf dist" }),
    makeApproval({ id: "p2", agentId: "ghost", ts: "2026-12-13T10:01:00.000Z", description: "git push, esperando aprobación: no" }),
    makeApproval({ id: "p0", agentId: "a1", ts: "2026-12-13T09:00:00.000Z", status: "approved" }),
  ],
  visitors: [makeVisitor({ id: "v1", cwd: "C:\\dev\\tienda" }), makeVisitor({ id: "v2", cwd: "C:\\dev\\app" })],
  setup: { done: false, baseDir: "", ownerName: "", companyName: "" },
  economy: { settings: defaultEconomySettings, balances: { f1: 1200, f2: -50, f3: 0 }, month: [] },
};

async function openCompact(replyToCommand?: (call: CommandCall) => Reply) {
  backend = await TestBackend.start({
    snapshot: building,
    serverOptions: { pingInterval: 600_000, pingTimeout: 600_000 },
    ...(replyToCommand ? { replyToCommand } : {}),
  });
  view = mount(<CompactView forceSimulator={false} />);
  await until(() => document.querySelector(".compact-approval") !== null, "the snapshot shown");
}

const texts = (selector: string) => [...document.querySelectorAll(selector)].map((e) => e.textContent);
const button = (approval: number, label: string) =>
  [...document.querySelectorAll(".compact-approval")[approval]!.querySelectorAll("button")].find((b) => b.textContent === label)!;

describe("the compact view", () => {
  it("shows the link, the approvals oldest first, and the floors highest first with their agents by desk", async () => {
    await openCompact();
    expect(document.title).toBe("NIRAL · compacto");
    expect(texts(".compact-header .chip")).toEqual(["real"]);
    expect(texts(".compact-approvals .compact-title")).toEqual(["Aprobaciones (3)"]);
    expect(texts(".compact-approval > div:first-child")).toEqual(["Agente", "Agente", "Ana · Tienda online"]);
    expect(texts(".compact-command")).toEqual(["rm -rf dist", "git push, esperando aprobación: no", "npm publish"]);
    expect(texts(".compact-section:not(.compact-approvals) .compact-title")).toEqual([
      " Ático 0 🍌",
      " App móvil −50 🍌",
      " Tienda online 1200 🍌",
    ]);
    expect(texts(".compact-empty")).toEqual(["Sin agentes.", "Sin agentes."]);
    expect(texts(".compact-agent-line")).toEqual(["📋 Ana · Libre", "💻 Beto · Trabajando"]);
    // A current task wins over the state's detail.
    expect(texts(".compact-detail")).toEqual(["pensando en voz alta", "▸ Maquetar la portada"]);
    // No dialog is shown, although the snapshot asks for the first-run setup.
    expect(appStore.getState().dialog).toEqual({ kind: "setup" });
    expect(document.querySelector('[role="dialog"]')).toBeNull();
  });

  it("sends the exact answers, keeps the approval until the backend resolves it, and keeps a failure's notice until clicked", async () => {
    await openCompact((call) => (call.name === "resolveApproval" && (call.args as unknown[])[0] === "p2" ? { value: { ok: false, error: "Sin permiso" } } : { value: { ok: true } }));
    run(() => button(0, "Aprobar").click());
    run(() => button(1, "Negar").click());
    await until(() => backend!.commands.length === 2, "both answers");
    expect(backend!.commands).toEqual([
      { name: "resolveApproval", args: ["p1", true] },
      { name: "resolveApproval", args: ["p2", false] },
    ]);
    expect(texts(".compact-command")).toHaveLength(3);
    await until(() => document.querySelector(".compact-notice") !== null, "the notice");
    expect(texts(".compact-notice")).toEqual(["No se respondió a la petición de aprobación. Sin permiso."]);
    backend!.push({ type: "agent.approval.resolved", ts: new Date().toISOString(), approvalId: "p1", approved: true });
    await until(() => texts(".compact-command").length === 2, "the resolution");
    expect(texts(".compact-approvals .compact-title")).toEqual(["Aprobaciones (2)"]);
    // No timer takes the notice away: only a click does.
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(texts(".compact-notice")).toEqual(["No se respondió a la petición de aprobación. Sin permiso."]);
    run(() => (document.querySelector(".compact-notice") as HTMLElement).click());
    expect(document.querySelector(".compact-notice")).toBeNull();
  });

  it("redraws a row when its agent's role gets a new icon", async () => {
    await openCompact();
    backend!.push({ type: "role.updated", ts: new Date().toISOString(), role: { ...builtInRoles.manager, icon: "🦄" } });
    await until(() => appStore.getState().roles.manager?.icon === "🦄", "the role applied");
    expect(texts(".compact-agent-line")).toEqual(["🦄 Ana · Libre", "💻 Beto · Trabajando"]);
  });

  it("counts the visitors in three forms", async () => {
    await openCompact();
    const counter = () => document.querySelector(".compact-visitors")?.textContent ?? null;
    expect(counter()).toBe("2 visitantes");
    backend!.push({ type: "visitor.gone", ts: new Date().toISOString(), visitorId: "v2" });
    await until(() => counter() === "1 visitante", "one visitor");
    backend!.push({ type: "visitor.gone", ts: new Date().toISOString(), visitorId: "v1" });
    await until(() => counter() === null, "no count at all");
  });

  it("is not redrawn by chat and stream events, nor by tool calls behind a current task", async () => {
    let commits = 0;
    backend = await TestBackend.start({ snapshot: building, serverOptions: { pingInterval: 600_000, pingTimeout: 600_000 } });
    view = mount(
      <Profiler id="compact" onRender={() => (commits += 1)}>
        <CompactView forceSimulator={false} />
      </Profiler>,
    );
    await until(() => document.querySelector(".compact-approval") !== null, "the snapshot shown");
    const before = commits;
    const ts = new Date().toISOString();
    for (let i = 0; i < 10; i++) {
      backend.push({ type: "agent.tool", ts, agentId: "a2", tool: "read", summary: `f${i}` });
      backend.push({ type: "agent.stream", ts, agentId: "a1", text: `parte ${i}` });
      backend.push({ type: "agent.message", ts, id: `m${i}`, agentId: "a1", role: "agent", text: "hola" });
    }
    await until(() => appStore.getState().messages.length === 10, "the traffic applied");
    expect(commits).toBe(before);
  });
});
