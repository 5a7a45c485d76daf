import { Profiler } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defaultEconomySettings } from "../core/economy";
import { setBackend } from "../core/link";
import { recordingCommands } from "../core/link/testing";
import type { Agent } from "../core/records";
import { initialStoreData } from "../core/state";
import { appStore } from "../core/store";
import { event, makeAgent, makeApproval, makeFloor, makeTask, ts } from "../core/testFixtures";
import { mount, press, run, type Mounted } from "../frame/testing";
import { AgentPanel } from "./AgentPanel";

const sound = { enabled: false, volume: 0.5, ambient: true };
let view: Mounted | undefined;
let calls: Array<[string, unknown[]]>;
const scrolled = vi.fn();

beforeEach(() => {
  const recording = recordingCommands();
  calls = recording.calls;
  setBackend(recording.commands);
  Element.prototype.scrollIntoView = scrolled;
  scrolled.mockClear();
  appStore.setState({
    ...initialStoreData(sound),
    floors: { f1: makeFloor({ id: "f1", name: "Tienda online" }) },
    agents: {
      a1: makeAgent({ id: "a1", floorId: "f1", name: "Lucía" }),
      a2: makeAgent({ id: "a2", floorId: "f1", name: "Tomás", role: "designer" }),
    },
    selectedAgentId: "a1",
  });
});
afterEach(() => {
  view?.unmount();
  view = undefined;
  setBackend(null);
  vi.restoreAllMocks();
});

const apply = (fields: Parameters<typeof event>[0]) => run(() => appStore.getState().applyEvent(event(fields)));
const setAgent = (fields: Partial<Agent>) =>
  run(() => appStore.setState((s) => ({ agents: { ...s.agents, a1: { ...s.agents.a1, ...fields } } })));
const panel = () => document.querySelector<HTMLElement>(".agent-panel");
const q = <T extends HTMLElement = HTMLElement>(selector: string) => panel()?.querySelector<T>(selector) ?? null;
const texts = (selector: string) => [...(panel()?.querySelectorAll(selector) ?? [])].map((e) => e.textContent);
const button = (label: string) =>
  [...(panel()?.querySelectorAll("button") ?? [])].find((b) => b.textContent === label) ?? null;
const field = () => q<HTMLInputElement>('input[aria-label="Mensaje"]')!;
const urgentBox = () => q<HTMLInputElement>('.agent-urgent input[type="checkbox"]');

function type(text: string) {
  const input = field();
  run(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
const submit = () => run(() => field().form!.requestSubmit());

describe("what the panel shows of the agent", () => {
  it("renders nothing without a selected agent, or for one the store does not hold", () => {
    appStore.setState({ selectedAgentId: null });
    view = mount(<AgentPanel />);
    expect(view.container.innerHTML).toBe("");
    run(() => appStore.setState({ selectedAgentId: "ghost" }));
    expect(view.container.innerHTML).toBe("");
  });

  it("shows name, role, floor and model, and the floor as a dash when it is missing", () => {
    view = mount(<AgentPanel />);
    expect(q(".agent-name")?.textContent).toBe("Lucía");
    expect(q(".agent-role")?.textContent).toBe("Desarrollo · piso Tienda online");
    expect(q(".agent-model")?.textContent).toBe("Claude Sonnet");
    setAgent({ floorId: "gone", model: { provider: "ollama", model: "llama3.1:8b" } });
    expect(q(".agent-role")?.textContent).toBe("Desarrollo · piso —");
    expect(q(".agent-model")?.textContent).toBe("Ollama · llama3.1:8b");
    press(q('[aria-label="Cerrar"]'));
    expect(appStore.getState().selectedAgentId).toBeNull();
    expect(panel()).toBeNull();
  });

  it("shows the state chip in the state's colour and the detail, following agent.state", () => {
    view = mount(<AgentPanel />);
    expect(q(".state-chip")?.textContent).toBe("Libre");
    expect(q(".agent-detail")).toBeNull();
    apply({ type: "agent.state", agentId: "a1", state: "working", detail: "editando App.tsx" });
    expect(q(".state-chip")?.textContent).toBe("Trabajando");
    expect(q(".state-chip")?.style.background).toBe("rgb(29, 158, 117)");
    expect(q(".agent-detail")?.textContent).toBe("editando App.tsx");
  });

  it("shows agents' text literally, line breaks kept, never as markup", () => {
    const markup = "<img src=x onerror=alert(1)>";
    run(() =>
      appStore.setState({
        messages: [{ id: "m1", agentId: "a1", role: "agent", text: `${markup}\nsegunda línea`, ts }],
        approvals: { p1: makeApproval({ id: "p1", agentId: "a1", description: `esperando aprobación: ${markup}` }) },
      }),
    );
    setAgent({ stateDetail: `<b>${markup}</b>` });
    view = mount(<AgentPanel />);
    apply({ type: "agent.stream", agentId: "a1", text: markup });
    expect(panel()!.querySelector("img, b")).toBeNull();
    expect(q(".bubble-agent .agent-text")?.textContent).toBe(`${markup}\nsegunda línea`);
    expect(q(".bubble-streaming")?.textContent).toBe(markup);
    expect(q(".agent-approval-text")?.textContent).toBe(`Pide aprobación: ${markup}`);
    expect(q(".agent-detail")?.textContent).toBe(`<b>${markup}</b>`);
    for (const text of panel()!.querySelectorAll(".bubble > div:first-child, .agent-approval-text, .agent-detail")) {
      expect(text.classList.contains("agent-text"), text.className).toBe(true);
    }
  });
});

describe("the cards", () => {
  it.each([
    ["absent", null, "Estado", "Libre"],
    ["disabled", { ...defaultEconomySettings, enabled: false }, "Estado", "Libre"],
    ["enabled", defaultEconomySettings, "Facturado este mes", "−550 🍌"],
  ] as const)("with the economy %s the first card reads %j", (_, settings, label, value) => {
    const now = new Date();
    const entry = (id: string, kind: string, amount: number) => ({ id, ts: now.toISOString(), account: "f1", kind, amount, agentId: "a1", note: "" });
    run(() =>
      appStore.setState({
        economy: settings && { settings, balances: {}, month: [entry("e1", "invoice", 330), entry("e2", "invoice-void", -880)] },
      }),
    );
    view = mount(<AgentPanel />);
    expect(texts(".agent-card-label")[0]).toBe(label);
    expect(texts(".agent-card-value")[0]).toBe(value);
    if (label === "Estado") expect(q<HTMLElement>(".agent-card-value")?.style.color).toBe("rgb(138, 154, 142)");
  });

  it("counts today's done tasks and writes the cost in dollars with its label and tooltip", () => {
    const today = new Date().toISOString();
    run(() =>
      appStore.setState({
        auth: "plan",
        tasks: {
          t1: makeTask({ id: "t1", floorId: "f1", agentId: "a1", status: "done", updatedAt: today }),
          t2: makeTask({ id: "t2", floorId: "f1", agentId: "a1", status: "done", updatedAt: "2020-01-01T12:00:00.000Z" }),
        },
      }),
    );
    setAgent({ costUsd: 3.456 });
    view = mount(<AgentPanel />);
    expect(texts(".agent-card-value").slice(1)).toEqual(["1", "$3.46"]);
    const costLabel = panel()!.querySelectorAll<HTMLElement>(".agent-card-label")[2];
    expect(costLabel.textContent).toBe("Costo (estimado)");
    expect(costLabel.title).toBe("Equivalente en precio de API; con el plan no se cobra aparte");
    apply({ type: "agent.cost", agentId: "a1", tokensIn: 10, tokensOut: 5, usd: 12 });
    expect(texts(".agent-card-value")[2]).toBe("$12.00");
  });
});

describe("tasks", () => {
  const doing = makeTask({ id: "t1", floorId: "f1", agentId: "a1", status: "doing", title: "Maquetar la landing" });
  const stopped = makeTask({ id: "t2", floorId: "f1", agentId: "a1", status: "interrupted", title: "Probar el pago" });

  it("shows only the current task when there is one, with Hecha marking it done", () => {
    view = mount(<AgentPanel />);
    apply({ type: "task.created", task: stopped });
    apply({ type: "task.created", task: doing });
    expect(texts(".agent-task-caption")).toEqual(["Tarea actual"]);
    expect(q(".agent-task-title")?.textContent).toBe("Maquetar la landing");
    press(button("Hecha"));
    expect(calls).toEqual([["updateTask", ["t1", { status: "done" }]]]);
    expect(q(".agent-task-title")?.textContent).toBe("Maquetar la landing");
    apply({ type: "task.updated", task: { ...doing, status: "done" } });
    expect(texts(".agent-task-caption")).toEqual(["Interrumpida"]);
  });

  it("offers to resume an interrupted task only while the agent is active", () => {
    run(() => appStore.setState({ tasks: { t2: stopped } }));
    view = mount(<AgentPanel />);
    expect(button("Reanudar")?.title).toBe("Sigue donde lo dejó");
    press(button("Reanudar"));
    press(button("A por hacer"));
    expect(calls).toEqual([
      ["startTask", ["t2"]],
      ["updateTask", ["t2", { status: "todo" }]],
    ]);
    apply({ type: "agent.paused", agentId: "a1" });
    expect(q(".agent-task")?.querySelector("button.btn-main")).toBeNull();
    expect(button("A por hacer")).not.toBeNull();
  });
});

describe("with a long history held", () => {
  it("neither scans the held tasks nor redraws for events of other agents, and still follows its own", () => {
    const held = Object.fromEntries(
      Array.from({ length: 300 }, (_, i) => [
        `h${i}`,
        makeTask({ id: `h${i}`, floorId: "f1", agentId: i % 2 ? "a1" : "a2", status: i % 3 ? "done" : "interrupted" }),
      ]),
    );
    let scans = 0;
    const counted = new Proxy(held, {
      ownKeys(target) {
        scans += 1;
        return Reflect.ownKeys(target);
      },
    });
    run(() => appStore.setState({ tasks: counted }));
    let commits = 0;
    view = mount(
      <Profiler id="panel" onRender={() => (commits += 1)}>
        <AgentPanel />
      </Profiler>,
    );
    expect(q(".agent-task-title")?.textContent).toBe(held.h3!.title);
    [scans, commits] = [0, 0];
    apply({ type: "agent.state", agentId: "a2", state: "working", detail: "" });
    apply({ type: "agent.cost", agentId: "a2", tokensIn: 10, tokensOut: 20, usd: 0.5 });
    apply({ type: "agent.tool", agentId: "a2", tool: "read", summary: "src/a.ts" });
    apply({ type: "agent.state", agentId: "a1", state: "thinking", detail: "" });
    expect(scans).toBe(0);
    expect(commits).toBe(1);
    expect(q(".state-chip")?.textContent).toBe("Pensando");
  });

  it("offers a retired agent no message field, since nobody would answer", () => {
    setAgent({ status: "retired" });
    view = mount(<AgentPanel />);
    expect(q('input[aria-label="Mensaje"]')).toBeNull();
    expect(button("Enviar")).toBeNull();
  });
});

describe("the pending approval", () => {
  it("sends the answer both ways and goes away only when the resolution arrives", () => {
    view = mount(<AgentPanel />);
    expect(q(".agent-approval")).toBeNull();
    apply({ type: "agent.approval.requested", approvalId: "p1", agentId: "a1", description: "esperando aprobación:  npm install" });
    expect(q(".agent-approval-text")?.textContent).toBe("Pide aprobación: npm install");
    press(button("Aprobar"));
    press(button("Negar"));
    expect(calls).toEqual([
      ["resolveApproval", ["p1", true]],
      ["resolveApproval", ["p1", false]],
    ]);
    expect(q(".agent-approval")).not.toBeNull();
    apply({ type: "agent.approval.resolved", approvalId: "p1", approved: true });
    expect(q(".agent-approval")).toBeNull();
  });
});

describe("the chat", () => {
  it("grows one dashed bubble from the stream, which the agent's message then replaces", () => {
    view = mount(<AgentPanel />);
    expect(q(".agent-chat-empty")?.textContent).toBe("Sin mensajes todavía.");
    apply({ type: "agent.stream", agentId: "a1", text: "Hola" });
    apply({ type: "agent.stream", agentId: "a2", text: "otra conversación" });
    apply({ type: "agent.stream", agentId: "a1", text: "Hola, ya" });
    expect(q(".agent-chat-empty")).not.toBeNull();
    expect(texts(".bubble")).toEqual(["Hola, ya"]);
    expect(q(".bubble-streaming .bubble-time")).toBeNull();
    apply({ type: "agent.message", id: "u1", agentId: "a1", role: "user", text: "¿Vas?" });
    apply({ type: "agent.message", id: "m1", agentId: "a1", role: "agent", text: "Hola, ya voy" });
    expect(q(".agent-chat-empty")).toBeNull();
    expect(q(".bubble-streaming")).toBeNull();
    expect([...panel()!.querySelectorAll(".bubble")].map((b) => [b.className, b.firstChild?.textContent])).toEqual([
      ["bubble bubble-user", "¿Vas?"],
      ["bubble bubble-agent", "Hola, ya voy"],
    ]);
    expect(texts(".bubble-time")).toEqual([expect.stringMatching(/^\d\d:\d\d$/), expect.stringMatching(/^\d\d:\d\d$/)]);
  });

  it("keeps its end in view as lines and partial replies arrive, and is not redrawn by other agents' chat", () => {
    let commits = 0;
    view = mount(
      <Profiler id="panel" onRender={() => (commits += 1)}>
        <AgentPanel />
      </Profiler>,
    );
    scrolled.mockClear();
    apply({ type: "agent.stream", agentId: "a1", text: "Pienso" });
    apply({ type: "agent.message", agentId: "a1", role: "agent", text: "Listo" });
    expect(scrolled).toHaveBeenCalledTimes(2);
    expect(scrolled.mock.contexts.every((element) => (element as Element).classList.contains("agent-chat-end"))).toBe(true);
    expect(scrolled).toHaveBeenLastCalledWith({ block: "end" });
    const before = commits;
    apply({ type: "agent.message", agentId: "a2", role: "agent", text: "Para Tomás" });
    expect(commits).toBe(before);
    expect(scrolled).toHaveBeenCalledTimes(2);
  });
});

describe("the message form", () => {
  it("sends the trimmed text, empties the field at once and shows nothing until the message arrives", () => {
    view = mount(<AgentPanel />);
    expect(field().placeholder).toBe("Escribe a Lucía…");
    type("   ");
    expect(button("Enviar")?.disabled).toBe(true);
    submit();
    expect(calls).toEqual([]);
    type("  hola\t ");
    expect(button("Enviar")?.disabled).toBe(false);
    press(button("Enviar"));
    expect(calls).toEqual([["sendMessage", ["a1", "hola"]]]);
    expect(field().value).toBe("");
    expect(q(".bubble")).toBeNull();
    type("otra");
    submit();
    expect(calls.at(-1)).toEqual(["sendMessage", ["a1", "otra"]]);
  });

  it("drops the typed text when another agent is selected", () => {
    view = mount(<AgentPanel />);
    type("a medio escribir");
    run(() => appStore.getState().selectAgent("a2"));
    expect(q(".agent-name")?.textContent).toBe("Tomás");
    expect(field().value).toBe("");
    expect(field().placeholder).toBe("Escribe a Tomás…");
  });
});

describe("the actions", () => {
  // Each control's label, marked when it is disabled.
  const rows = () =>
    [...panel()!.querySelectorAll(".agent-actions-row")].map((row) =>
      [...row.children].map((c) => `${c.textContent}${(c as HTMLButtonElement).disabled ? " (off)" : ""}`),
    );
  const restOfRow = ["Editar", "Mover de piso", "Retirar"];

  // The same controls in the same places whatever the agent's state: only
  // a retired agent, who no longer works, has fewer.
  it.each([
    ["active and idle", { status: "active", state: "idle" }, ["Detener (off)", "Pausar", ...restOfRow]],
    ["active in error", { status: "active", state: "error" }, ["Detener (off)", "Pausar", ...restOfRow]],
    ["active and thinking", { status: "active", state: "thinking" }, ["Detener", "Pausar", ...restOfRow]],
    ["active and waiting", { status: "active", state: "waiting-approval" }, ["Detener", "Pausar", ...restOfRow]],
    ["paused", { status: "paused", state: "paused" }, ["Detener (off)", "Reanudar", ...restOfRow]],
    ["retired", { status: "retired", state: "working" }, ["Editar"]],
  ] as const)("%s: the first row is %j", (_, fields, first) => {
    setAgent(fields);
    view = mount(<AgentPanel />);
    const [firstRow, secondRow] = rows();
    expect(firstRow).toEqual(first);
    expect(secondRow).toEqual(
      fields.status === "retired"
        ? ["Tareas", "Historial", "Cuaderno", "Deshacer… (off)"]
        : ["Urgente", "Tareas", "Historial", "Cuaderno", "Deshacer… (off)", "A la plantilla"],
    );
    // A retired agent's stale state ("working") must not read as if it still worked.
    if (fields.status === "retired") {
      expect(q(".agent-state-line")?.textContent).toBe("RetiradoYa no trabaja; su historial se conserva.");
    } else {
      expect(q(".state-chip")?.textContent).not.toBe("Retirado");
    }
  });

  it("sends each agent command with the agent's id", () => {
    setAgent({ state: "working" });
    view = mount(<AgentPanel />);
    press(button("Detener"));
    press(button("Pausar"));
    press(button("A la plantilla"));
    expect(calls).toEqual([
      ["interruptAgent", ["a1"]],
      ["pauseAgent", ["a1"]],
      ["releaseAgent", ["a1"]],
    ]);
    expect(button("Detener")?.title).toBe("Corta lo que está haciendo; no lo pausa");
    apply({ type: "agent.paused", agentId: "a1" });
    press(button("Reanudar"));
    expect(calls.at(-1)).toEqual(["resumeAgent", ["a1"]]);
  });

  it("opens the agent's dialogs, and Deshacer… only with a restore point", () => {
    view = mount(<AgentPanel />);
    expect(button("Deshacer…")?.disabled).toBe(true);
    apply({ type: "agent.checkpoint", agentId: "a1", at: ts });
    for (const [label, kind] of [
      ["Editar", "editAgent"],
      ["Mover de piso", "moveAgent"],
      ["Tareas", "tasks"],
      ["Historial", "history"],
      ["Cuaderno", "notebook"],
      ["Deshacer…", "undo"],
    ] as const) {
      press(button(label));
      expect(appStore.getState().dialog, label).toEqual({ kind, agentId: "a1" });
    }
    expect(calls).toEqual([]);
  });

  it("retires only after the confirmation", () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    view = mount(<AgentPanel />);
    press(button("Retirar"));
    expect(confirm).toHaveBeenCalledWith("¿Retirar a Lucía? Deja de trabajar; su historial se conserva.");
    expect(calls).toEqual([]);
    confirm.mockReturnValue(true);
    press(button("Retirar"));
    expect(calls).toEqual([["retireAgent", ["a1"]]]);
    expect(panel()).not.toBeNull();
    apply({ type: "agent.retired", agentId: "a1" });
    expect(panel()).toBeNull();
  });

  it("sends urgent alone and shows the stored value until agent.updated brings the new one", () => {
    view = mount(<AgentPanel />);
    expect(urgentBox()?.checked).toBe(false);
    press(urgentBox());
    expect(calls).toEqual([["updateAgent", ["a1", { urgent: true }]]]);
    expect(urgentBox()?.checked).toBe(false);
    apply({ type: "agent.updated", agent: { ...appStore.getState().agents.a1, urgent: true } });
    expect(urgentBox()?.checked).toBe(true);
    press(urgentBox());
    expect(calls.at(-1)).toEqual(["updateAgent", ["a1", { urgent: false }]]);
  });

  it("offers no Urgente box to a local model", () => {
    setAgent({ model: { provider: "ollama", model: "llama3.1:8b" } });
    view = mount(<AgentPanel />);
    expect(urgentBox()).toBeNull();
  });
});
