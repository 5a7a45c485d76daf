// History and report against a backend: the worked day answered by the
// socket.io test backend and downloaded byte for byte, a history that never
// answers, and how often the report asks while a simulated building is busy.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { recordHandlers } from "../../tests/backend/recorder";
import { TestBackend } from "../../tests/backend/testBackend";
import { settle, until } from "../../tests/backend/until";
import { connectBackend, setBackend, type BackendConnection, type HistoryFilter, type QuerySet } from "../core/link";
import { createSimulator } from "../core/sim";
import { createPageState } from "../core/sim/pageState";
import { initialStoreData } from "../core/state";
import { appStore } from "../core/store";
import { DialogHost } from "../frame/DialogHost";
import { typeInto } from "../frame/fieldTesting";
import { mount, press, run, type Mounted } from "../frame/testing";
import { reportAgents, reportCosts, reportDay, reportHistory, reportLedger, reportSnapshot, reportText } from "./reportFixture";

/** Socket round trips share the machine with other test files; wait for them generously. */
const socketWaitMs = 20_000;

const sound = { enabled: false, volume: 0.5, ambient: true };
let view: Mounted | undefined;
let link: BackendConnection | undefined;
let backend: TestBackend | undefined;

beforeEach(() => appStore.setState(initialStoreData(sound)));
afterEach(async () => {
  view?.unmount();
  view = undefined;
  link?.close();
  link = undefined;
  setBackend(null);
  vi.useRealTimers();
  vi.restoreAllMocks();
  await backend?.close();
  backend = undefined;
});

/** Links the page to a test backend; timers are faked first, so a slow connection never hands the page to the simulator. */
async function linkTo(options: Parameters<typeof TestBackend.start>[0]) {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
  backend = await TestBackend.start({ ...options, serverOptions: { pingInterval: 600_000, pingTimeout: 600_000 } });
  const handlers = recordHandlers((e) => appStore.getState().applyEvent(e));
  link = connectBackend(
    { ...handlers.handlers, onError: (text) => appStore.getState().setNotice(text) },
    false,
    backend.url,
  );
  await until(() => handlers.events.length === 1, "the snapshot", socketWaitMs);
}

function openDialog(kind: "report" | "history") {
  view = mount(<DialogHost />);
  run(() => appStore.getState().openDialog({ kind }));
}

describe("the daily report over the socket", () => {
  it("downloads the worked day's Markdown byte for byte", async () => {
    await linkTo({
      snapshot: reportSnapshot,
      replyToQuery: ({ name }) => ({
        value: name === "history" ? reportHistory : name === "costs" ? reportCosts : reportLedger,
      }),
    });
    const blobs: Blob[] = [];
    vi.spyOn(URL, "createObjectURL").mockImplementation((blob) => (blobs.push(blob as Blob), "blob:report"));
    vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => undefined);
    const saved: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      saved.push(this.download);
    });
    openDialog("report");
    const dayField = document.querySelector('.report-dialog input[aria-label="Día"]');
    typeInto(dayField, "2026-01-01");
    typeInto(dayField, reportDay);
    const download = () => [...document.querySelectorAll<HTMLButtonElement>(".report-dialog button")].at(-1)!;
    // The set for today lands first; the last date chosen is asked for then.
    await until(() => backend!.queries.length >= 6, "two sets of queries", socketWaitMs);
    await until(() => !download().disabled, "the report", socketWaitMs);
    await act(() => settle(50));
    expect(backend!.queries.slice(-3)).toEqual([
      { name: "history", argument: { day: reportDay, limit: 10000 } },
      { name: "costs", argument: reportDay },
      { name: "ledger", argument: { month: "2026-12" } },
    ]);
    press(download());
    expect(saved).toEqual(["niral-reporte-2026-12-13.md"]);
    const text = await new Promise<string>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result as string);
      reader.readAsText(blobs[0]);
    });
    expect(text).toBe(reportText);
    expect(text.endsWith("\n") && !text.endsWith("\n\n")).toBe(true);
  });
});

describe("the report under a slow backend and a busy building", () => {
  it("appears and follows the building with 2.5 s answers and agent events every 100 ms", async () => {
    await linkTo({
      snapshot: reportSnapshot,
      replyToQuery: ({ name }) => ({
        value: name === "history" ? reportHistory : name === "costs" ? reportCosts : reportLedger,
        delayMs: 2500,
      }),
    });
    openDialog("report");
    typeInto(document.querySelector('.report-dialog input[aria-label="Día"]'), reportDay);
    const total = () => document.querySelector(".report-total")?.textContent;
    const shownNames = () => [...document.querySelectorAll(".report-floor tbody tr td:first-child")].map((td) => td.textContent);
    const busy = async (ms: number) => {
      for (let step = 0; step < ms / 100; step++) {
        backend!.push({ type: "agent.state", ts: new Date().toISOString(), agentId: "a2", state: step % 2 ? "working" : "thinking" });
        act(() => vi.advanceTimersByTime(100));
        await act(() => settle(2));
      }
    };

    await busy(6000);
    expect(total()).toBe("Total $2.65 (estimado)");
    backend!.push({ type: "agent.updated", ts: new Date().toISOString(), agent: { ...reportAgents[0], name: "Lucía Ruiz" } });
    await busy(6000);
    expect(shownNames().some((name) => name?.includes("Lucía Ruiz"))).toBe(true);
    // Never more than one set out: each set's three queries were all answered before the next was asked.
    const sets = backend!.queries.length / 3;
    expect(Number.isInteger(sets)).toBe(true);
    expect(sets).toBeLessThanOrEqual(Math.ceil(12_000 / 2500) + 1);
  });
});

describe("a history that never answers", () => {
  it("gives the notice and the error line after 10 s, not an empty day", async () => {
    await linkTo({ snapshot: reportSnapshot, replyToQuery: () => "never" });
    openDialog("history");
    await until(() => backend!.queries.length === 1, "the history query", socketWaitMs);
    const note = () => document.querySelector(".history-note")?.textContent;
    act(() => vi.advanceTimersByTime(9_999));
    await act(() => settle(20));
    expect(note()).toBe("Cargando…");
    expect(appStore.getState().notice).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    await act(() => settle(20));
    expect(appStore.getState().notice).toBe("El backend no respondió al historial.");
    expect(note()).toBe("No se pudo leer el historial.");
  });
});

describe("the report on a busy simulated building", () => {
  it("asks at most once a second however often the agents change", async () => {
    vi.useFakeTimers();
    const sim = createSimulator((e) => appStore.getState().applyEvent(e), {
      perf: true,
      storage: null,
      pageState: createPageState(),
    });
    sim.start();
    const reportQueries: HistoryFilter[] = [];
    const counted: QuerySet = {
      ...sim.queries,
      history: (filter) => {
        if (filter.limit === 10000) reportQueries.push(filter);
        return sim.queries.history(filter);
      },
    };
    setBackend(sim, counted);
    let agentChanges = 0;
    const stop = appStore.subscribe((state, before) => {
      if (state.agents !== before.agents) agentChanges += 1;
    });
    openDialog("report");
    // Fifteen simulated seconds hold dozens of agent changes, enough to show
    // the pace; a simulated minute cost a loaded machine over a minute of jsdom.
    const seconds = 15;
    await act(() => vi.advanceTimersByTimeAsync(seconds * 1000));
    stop();
    sim.stop();
    expect(agentChanges).toBeGreaterThan(2 * seconds);
    expect(reportQueries.length).toBeGreaterThan(1);
    expect(reportQueries.length).toBeLessThanOrEqual(seconds + 1);
  });
});
