import { Profiler } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { appStore } from "../core/store";
import { initialStoreData } from "../core/state";
import { makeAgent, makeApproval, makeFloor, ts } from "../core/testFixtures";
import { DialogHost } from "./DialogHost";
import { quotaChipText } from "./quota";
import { TopBar } from "./TopBar";
import { choose } from "./fieldTesting";
import { installKeyboardShortcuts } from "./shortcuts";
import { mount, press, run, type Mounted } from "./testing";

let view: Mounted | undefined;
const sound = { enabled: false, volume: 0.5, ambient: true };

beforeEach(() => {
  appStore.setState({
    ...initialStoreData(sound),
    floors: {
      low: makeFloor({ id: "low", name: "Planta", level: 1 }),
      high: makeFloor({ id: "high", name: "Ático", level: 4 }),
      gone: makeFloor({ id: "gone", name: "Viejo", level: 9, status: "archived" }),
    },
    agents: { a1: makeAgent({ id: "a1", floorId: "low" }), a2: makeAgent({ id: "a2", floorId: "high" }) },
  });
});
afterEach(() => view?.unmount());

const q = (selector: string) => view!.container.querySelector<HTMLElement>(selector);
const button = (label: string) =>
  [...view!.container.querySelectorAll("button")].find(
    (b) => b.textContent?.trim() === label || b.querySelector("span")?.textContent === label,
  ) ?? null;

describe("the shown floor", () => {
  it("choosing a floor in the list gives the focus back to the page, whose keys then work", () => {
    view = mount(<TopBar />);
    const uninstall = installKeyboardShortcuts(appStore.getState);
    const select = q("select") as HTMLSelectElement;
    select.focus();
    choose(select, "low");
    expect(appStore.getState()).toMatchObject({ cameraMode: "floor", selectedFloorId: "low" });
    expect(document.activeElement).not.toBe(select);
    run(() => (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent("keydown", { key: "]", bubbles: true })));
    expect(appStore.getState().selectedAgentId).toBe("a1");
    uninstall();
  });

  it("is the highest active floor in the cut mode with nothing selected", () => {
    view = mount(<TopBar />);
    const select = q("select") as HTMLSelectElement;
    expect([...select.options].map((o) => o.textContent)).toEqual(["Ático", "Planta"]);
    expect(select.value).toBe("high");
    press(button("Piso"));
    expect(appStore.getState()).toMatchObject({ cameraMode: "floor", selectedFloorId: "high" });
  });

  it("gives + Agente the shown floor in either mode, and Tareas and Más only in the floor mode", () => {
    view = mount(<TopBar />);
    press(button("+ Agente"));
    expect(appStore.getState().dialog).toEqual({ kind: "createAgent", floorId: "high" });
    press(button("Tareas"));
    expect(appStore.getState().dialog).toEqual({ kind: "tasks", floorId: undefined });
    run(() => appStore.getState().enterFloor("low"));
    press(button("Tareas"));
    expect(appStore.getState().dialog).toEqual({ kind: "tasks", floorId: "low" });
    press(button("Más ▾"));
    press(button("Historial"));
    expect(appStore.getState().dialog).toEqual({ kind: "history", floorId: "low" });
    expect(button("Historial")).toBeNull();
  });

  it("enters the floor chosen in the list", () => {
    view = mount(<TopBar />);
    const select = q("select") as HTMLSelectElement;
    run(() => {
      select.value = "low";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    expect(appStore.getState()).toMatchObject({ cameraMode: "floor", selectedFloorId: "low" });
  });
});

describe("the floor menu", () => {
  it("shows only in the floor mode, for the shown floor", () => {
    view = mount(<TopBar />);
    expect(button("Piso ▾")).toBeNull();
    run(() => appStore.getState().enterFloor("low"));
    expect(button("Piso ▾")?.title).toBe("Opciones de Planta");
    run(() => appStore.getState().selectFloor("gone"));
    expect(button("Piso ▾")?.title).toBe("Opciones de Ático");
    press(button("Piso ▾"));
    press(button("Nombre, color y carpeta"));
    expect(appStore.getState().dialog).toEqual({ kind: "floorSettings", floorId: "high" });
    run(() => appStore.getState().setCameraMode("cut"));
    expect(button("Piso ▾")).toBeNull();
  });
});

describe("the more menu", () => {
  it("lists its items in order with their hints, without the update check outside the shell", () => {
    view = mount(<TopBar />);
    press(button("Más ▾"));
    const items = [...view.container.querySelectorAll('[role="menuitem"]')].map((item) => item.textContent);
    expect(items).toEqual([
      "HistorialH", "Reporte diarioR", "EconomíaE", "Plantilla", "Importar proyecto", "Roles", "Avisos",
      "Copias de seguridad", "Papelera", "Configuración inicial", "+ Nuevo piso", "Modo compactoM", "Atajos de teclado?",
    ]);
    press(button("Más ▾"));
    expect(view.container.querySelector('[role="menu"]')).toBeNull();
  });
});

describe("the approvals button", () => {
  it.each([
    [0, true, "0", null, null],
    [1, false, "1", "a2", null],
    [2, false, "2", null, { kind: "approvals" }],
  ] as const)("with %i pending: disabled %s, badge %s", (count, disabled, badge, selected, dialog) => {
    const approvals = Object.fromEntries(
      ["p1", "p2"].slice(0, count).map((id) => [id, makeApproval({ id, agentId: "a2" })]),
    );
    appStore.setState({ approvals: { ...approvals, old: makeApproval({ id: "old", agentId: "a1", status: "approved" }) } });
    view = mount(<TopBar />);
    const approvalsButton = q(".approvals-button") as HTMLButtonElement;
    expect(approvalsButton.disabled).toBe(disabled);
    expect(q(".approvals-badge")?.textContent).toBe(badge);
    expect(approvalsButton.textContent).toContain(count === 1 ? "aprobación" : "aprobaciones");
    press(approvalsButton);
    expect(appStore.getState().selectedAgentId).toBe(selected);
    expect(appStore.getState().dialog).toEqual(dialog);
    expect(appStore.getState().cameraMode).toBe("cut");
  });

  it("opens the list when the one pending approval names an agent the store does not hold", () => {
    appStore.setState({ approvals: { p1: makeApproval({ id: "p1", agentId: "gone" }) } });
    view = mount(<TopBar />);
    press(q(".approvals-button"));
    expect(appStore.getState().selectedAgentId).toBeNull();
    expect(appStore.getState().dialog).toEqual({ kind: "approvals" });
  });
});

describe("chips", () => {
  it.each([
    ["sim", "plan", "Simulador", false],
    ["connecting", "plan", "Sin conexión", false],
    ["server", null, "Agentes reales", false],
    ["server", "plan", "Agentes reales · plan de Claude", true],
    ["server", "api", "Agentes reales · API", false],
  ] as const)("source %s with auth %s reads %j, quota shown: %s", (source, auth, label, quota) => {
    appStore.setState({ source, auth, quota: { status: "warning", utilization: 87 } });
    view = mount(<TopBar />);
    expect(q(".chip-source")?.textContent).toBe(label);
    expect(q(".chip-quota") !== null).toBe(quota);
  });

  it("writes the quota's label and tooltip", () => {
    const resetsAt = "2026-12-14T15:05:00.000Z";
    const warning = quotaChipText({ status: "warning", utilization: 87, window: "five_hour", resetsAt });
    expect(warning.label).toBe("cuota 87%");
    expect(warning.wideSuffix).toMatch(/^ · vuelve \S+ \d\d:\d\d$/);
    expect(warning.tooltip.split("\n")).toEqual([
      "Cerca del límite del plan: los agentes no urgentes se pausaron",
      "Límite: ventana de 5 horas",
      expect.stringMatching(/^Se renueva: /),
    ]);
    expect(quotaChipText({ status: "ok", utilization: 87, resetsAt })).toMatchObject({ label: "cuota ok", wideSuffix: "" });
    expect(quotaChipText(null).tooltip).toBe("Cuota del plan de Claude: sin avisos de límite");
    expect(quotaChipText({ status: "odd" as never, window: "monthly" }).tooltip).toBe(
      "Límite del plan alcanzado: los agentes esperan\nLímite: monthly",
    );
  });
});

describe("redraws", () => {
  it("a busy building redraws neither the top bar nor the dialog host", () => {
    let commits = 0;
    const count = () => {
      commits += 1;
    };
    view = mount(
      <Profiler id="frame" onRender={count}>
        <TopBar />
        <DialogHost />
      </Profiler>,
    );
    const before = commits;
    run(() => {
      for (let i = 0; i < 50; i++) {
        const agentId = i % 2 ? "a1" : "a2";
        appStore.getState().applyEvent({ type: "agent.tool", ts, agentId, tool: "read", summary: `f${i}` });
        appStore.getState().applyEvent({ type: "agent.state", ts, agentId, state: i % 3 ? "working" : "thinking" });
        appStore.getState().applyEvent({ type: "agent.stream", ts, agentId, text: `parte ${i}` });
      }
    });
    expect(commits).toBe(before);
    run(() => appStore.getState().applyEvent({ type: "floor.updated", ts, floor: makeFloor({ id: "low", name: "Sótano", level: 1 }) }));
    expect(commits).toBeGreaterThan(before);
  });
});
