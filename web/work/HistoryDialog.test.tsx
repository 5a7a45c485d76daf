import { act } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { dayKey } from "../core/format";
import { setBackend, type HistoryRecord } from "../core/link";
import { heldQueries, recordingCommands, type PendingQuery } from "../core/link/testing";
import { initialStoreData } from "../core/state";
import { appStore } from "../core/store";
import { event, makeAgent, makeFloor } from "../core/testFixtures";
import { DialogHost } from "../frame/DialogHost";
import { choose, optionTexts, typeInto } from "../frame/fieldTesting";
import { MoreMenu } from "../frame/MoreMenu";
import { mount, press, run, type Mounted } from "../frame/testing";
import { AgentPanel } from "./AgentPanel";

const sound = { enabled: false, volume: 0.5, ambient: true };
const today = dayKey(new Date());
let views: Mounted[] = [];
let asked: PendingQuery[];

beforeEach(() => {
  Element.prototype.scrollIntoView = () => undefined;
  const held = heldQueries();
  asked = held.asked;
  setBackend(recordingCommands().commands, held.queries);
  appStore.setState({
    ...initialStoreData(sound),
    floors: {
      f1: makeFloor({ id: "f1", name: "Tienda online", level: 1 }),
      f2: makeFloor({ id: "f2", name: "App móvil", level: 2 }),
      f0: makeFloor({ id: "f0", name: "Viejo", level: 3, status: "archived" }),
    },
    agents: {
      a1: makeAgent({ id: "a1", floorId: "f1", name: "Lucía" }),
      a2: makeAgent({ id: "a2", floorId: "f1", name: "Rita", role: "content", status: "retired" }),
      a3: makeAgent({ id: "a3", floorId: "f2", name: "Pablo", role: "support" }),
    },
  });
});
afterEach(() => {
  for (const view of views) view.unmount();
  views = [];
  setBackend(null);
});

function record(id: string, ts: string, text: string): HistoryRecord {
  return { id, ts, type: "agent.message", agentId: "a1", floorId: "f1", payload: event({ type: "agent.message", agentId: "a1", role: "agent", text, ts }) };
}

const dialog = () => document.querySelector<HTMLElement>(".history-dialog")!;
const q = (selector: string) => dialog().querySelector(selector);
const lineTexts = () => [...dialog().querySelectorAll(".history-text")].map((e) => e.textContent);
const note = () => q(".history-note")?.textContent;
const button = (label: string) => [...dialog().querySelectorAll("button")].find((b) => b.textContent === label)!;
/** Lets the answered promises reach the dialog. */
const answered = () =>
  act(async () => {
    for (let turn = 0; turn < 5; turn++) await Promise.resolve();
  });

function openHistory(request: { floorId?: string; agentId?: string } = {}) {
  views.push(mount(<DialogHost />));
  run(() => appStore.getState().openDialog({ kind: "history", ...request }));
}

describe("where the history is opened from", () => {
  it("asks for the agent's day from the agent panel, and for the floor's day from the menu", async () => {
    appStore.setState({ selectedAgentId: "a1" });
    views.push(mount(<AgentPanel />), mount(<MoreMenu floorId="f2" />), mount(<DialogHost />));
    press([...document.querySelectorAll(".agent-panel button")].find((b) => b.textContent === "Historial")!);
    expect(asked.map((a) => [a.name, a.argument])).toEqual([["history", { agentId: "a1", day: today, limit: 500 }]]);
    run(() => appStore.getState().openDialog(null));

    press(document.querySelector('[aria-haspopup="menu"]'));
    press([...document.querySelectorAll('[role="menuitem"]')].find((b) => b.textContent?.startsWith("Historial"))!);
    expect(asked[1].argument).toEqual({ floorId: "f2", day: today, limit: 500 });
    expect(Object.keys(asked[1].argument as object)).toEqual(["floorId", "day", "limit"]);
  });
});

describe("the history dialog", () => {
  it("shows lines newest first with their times, and the filters ask again", async () => {
    openHistory();
    expect(note()).toBe("Cargando…");
    expect(asked[0].argument).toEqual({ day: today, limit: 500 });
    asked[0].answer([
      record("2", `${today}T09:05:00`, "segunda"),
      { ...record("x", `${today}T09:04:00`, ""), payload: event({ type: "agent.state", agentId: "a1", state: "idle" }) },
      record("1", `${today}T09:00:00`, "primera"),
    ]);
    await answered();
    expect(lineTexts()).toEqual(["Lucía: segunda", "Lucía: primera"]);
    expect(q(".history-time")?.textContent).toBe("09:05");

    expect(optionTexts(q('select[aria-label="Piso"]'))).toEqual(["Todos los pisos", "Tienda online", "App móvil", "Viejo (archivado)"]);
    expect(optionTexts(q('select[aria-label="Agente"]'))).toEqual(["Todos los agentes", "💻 Lucía", "✍️ Rita (retirado)", "🎧 Pablo"]);
    choose(q('select[aria-label="Agente"]'), "a3");
    choose(q('select[aria-label="Piso"]'), "f1");
    // Choosing a floor empties the agent.
    expect((q('select[aria-label="Agente"]') as HTMLSelectElement).value).toBe("");
    expect(optionTexts(q('select[aria-label="Agente"]'))).toEqual(["Todos los agentes", "💻 Lucía", "✍️ Rita (retirado)"]);
    press(button("Todos los días"));
    expect(button("Todos los días").disabled).toBe(true);
    press(button("Actualizar"));
    typeInto(q('input[aria-label="Día"]'), "2026-12-01");
    expect(asked.slice(1).map((a) => a.argument)).toEqual([
      { agentId: "a3", day: today, limit: 500 },
      { floorId: "f1", day: today, limit: 500 },
      { floorId: "f1", limit: 500 },
      { floorId: "f1", limit: 500 },
      { floorId: "f1", day: "2026-12-01", limit: 500 },
    ]);
  });

  it("keeps the list while asking again, drops a superseded answer, and writes dates when no day is set", async () => {
    openHistory();
    asked[0].answer([record("1", `${today}T09:00:00`, "vieja")]);
    await answered();
    press(button("Todos los días"));
    choose(q('select[aria-label="Piso"]'), "f2");
    expect(lineTexts()).toEqual(["Lucía: vieja"]);
    // The answer to "all days" comes after the floor changed: dropped.
    asked[1].answer([record("2", "2026-12-01T09:05:00", "tardía")]);
    await answered();
    expect(lineTexts()).toEqual(["Lucía: vieja"]);
    asked[2].answer([record("3", "2026-12-01T09:05:00", "nueva")]);
    await answered();
    expect(lineTexts()).toEqual(["Lucía: nueva"]);
    expect(q(".history-time")?.textContent).toMatch(/^1\/12\/26.*9:05$/);

    press(button("Actualizar"));
    asked[3].answer([]);
    await answered();
    expect(note()).toBe("Nada en este filtro.");
  });

  it("says the history could not be read rather than showing an empty day", async () => {
    openHistory({ agentId: "a1" });
    asked[0].fail();
    await answered();
    expect(note()).toBe("No se pudo leer el historial.");
    press(button("Actualizar"));
    asked[1].answer([]);
    await answered();
    expect(note()).toBe("Nada en este filtro.");
  });

  it("drops an answer that arrives after the dialog closed", async () => {
    openHistory();
    run(() => appStore.getState().openDialog(null));
    asked[0].answer([record("1", `${today}T09:00:00`, "tarde")]);
    await answered();
    expect(document.querySelector(".history-dialog")).toBeNull();
  });
});
