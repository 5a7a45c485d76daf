import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { initialStoreData } from "../core/state";
import { appStore } from "../core/store";
import { event, makeAgent, makeFloor, makeVisitor } from "../core/testFixtures";
import { AgentPanel } from "../work/AgentPanel";
import { installKeyboardShortcuts } from "./shortcuts";
import { mount, press, run, type Mounted } from "./testing";
import { VisitorPanel } from "./VisitorPanel";

const sound = { enabled: false, volume: 0.5, ambient: true };
let view: Mounted | undefined;
let uninstall: (() => void) | undefined;

beforeEach(() => {
  // The agent panel keeps its chat at the end; jsdom does not scroll.
  Element.prototype.scrollIntoView = () => undefined;
  appStore.setState({
    ...initialStoreData(sound),
    floors: { f1: makeFloor({ id: "f1", name: "Tienda online" }) },
    agents: { a1: makeAgent({ id: "a1", floorId: "f1", name: "Lucía" }) },
    visitors: {
      v1: makeVisitor({ id: "v1", cwd: "C:\\dev\\tienda\\", floorId: "f1", lastEvent: "PostToolUse", lastSeen: "2026-12-13T09:41:00" }),
      v2: makeVisitor({ id: "v2", cwd: "/home/ana/notas", floorId: "gone" }),
    },
    selectedVisitorId: "v1",
  });
  uninstall = installKeyboardShortcuts(appStore.getState);
  view = mount(
    <>
      <AgentPanel />
      <VisitorPanel />
    </>,
  );
});
afterEach(() => {
  uninstall?.();
  view?.unmount();
});

const panel = () => document.querySelector<HTMLElement>(".visitor-panel");
const texts = (selector: string) => [...(panel()?.querySelectorAll(selector) ?? [])].map((e) => e.textContent);
const seen = (summary: string, tool: string, ts: string, id = "v1") =>
  run(() =>
    appStore.getState().applyEvent(event({ type: "visitor.seen", ts, visitor: appStore.getState().visitors[id]!, tool: { tool, summary } })),
  );

describe("the visitor panel", () => {
  it("shows who the visitor is, read-only, and an empty log", () => {
    expect(texts(".visitor-title")).toEqual(["Visitante · tienda"]);
    expect(panel()!.textContent).toContain("Sesión de Claude Code abierta en una terminal");
    expect(texts(".visitor-floor")).toEqual(["piso Tienda online"]);
    expect(texts(".visitor-card-value")).toEqual(["C:\\dev\\tienda\\", "Usó una herramienta", "09:41"]);
    expect(texts(".visitor-log-empty")).toEqual(["Sin actividad de herramientas todavía."]);
    expect(texts(".visitor-note")).toEqual([
      "Solo lectura: a una sesión abierta en la terminal no se le pueden mandar mensajes desde el calvorna.",
    ]);
    expect(panel()!.querySelectorAll("input, textarea, button")).toHaveLength(1);
    run(() => appStore.getState().selectVisitor("v2"));
    expect(texts(".visitor-title")).toEqual(["Visitante · notas"]);
    expect(texts(".visitor-floor")).toEqual(["sin piso (planta baja)"]);
  });

  it("says in words what the session's last hook means, and shows a hook it has no words for by its name", () => {
    const lastEventAfter = (lastEvent: string) => {
      const visitor = { ...appStore.getState().visitors.v1!, lastEvent };
      run(() => appStore.getState().applyEvent(event({ type: "visitor.seen", ts: "2026-12-13T09:42:00", visitor })));
      return texts(".visitor-card-value")[1];
    };
    expect(lastEventAfter("PreToolUse")).toBe("Va a usar una herramienta");
    expect(lastEventAfter("Stop")).toBe("Terminó de responder");
    expect(lastEventAfter("UserPromptSubmit")).toBe("Recibió un mensaje");
    expect(lastEventAfter("HookNuevo")).toBe("HookNuevo");
  });

  it("lists the last 20 tool calls, newest first, with their icons and times", () => {
    const tools = ["read", "write", "bash", "web", "done", "grep"];
    for (let i = 0; i < 23; i++) seen(`paso ${i}`, tools[i % tools.length]!, `2026-12-13T10:${String(i).padStart(2, "0")}:00`);
    const bubbles = texts(".visitor-bubble-text");
    expect(bubbles).toHaveLength(20);
    expect(bubbles.slice(0, 6)).toEqual(["✓ paso 22", "🌐 paso 21", ">_ paso 20", "✏️ paso 19", "📄 paso 18", "⚙ paso 17"]);
    expect(bubbles.at(-1)).toBe("🌐 paso 3");
    expect(texts(".visitor-bubble-time")[0]).toBe("10:22");
  });

  it.each([
    ["its ×", () => press(panel()!.querySelector('[aria-label="Cerrar"]'))],
    ["Escape", () => run(() => { document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })); })],
    ["a click on empty space", () => run(() => { appStore.getState().selectAgent(null); appStore.getState().selectVisitor(null); })],
    ["the visitor leaving", () => run(() => appStore.getState().applyEvent(event({ type: "visitor.gone", visitorId: "v1" })))],
  ])("closes on %s", (_, close) => {
    expect(panel()).not.toBeNull();
    close();
    expect(panel()).toBeNull();
    expect(appStore.getState().cameraMode).toBe("cut");
  });

  it("gives way to the agent panel when an agent is selected, never showing with it", () => {
    run(() => appStore.getState().selectAgent("a1"));
    expect(panel()).toBeNull();
    expect(document.querySelector(".agent-panel")).not.toBeNull();
    run(() => appStore.getState().selectVisitor("v2"));
    expect(document.querySelector(".agent-panel")).toBeNull();
    expect(panel()).not.toBeNull();
  });
});
