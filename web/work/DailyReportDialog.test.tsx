import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defaultEconomySettings } from "../core/economy";
import { dayKey } from "../core/format";
import { setBackend } from "../core/link";
import { heldQueries, recordingCommands, type PendingQuery } from "../core/link/testing";
import { initialStoreData } from "../core/state";
import { appStore } from "../core/store";
import { event } from "../core/testFixtures";
import { DialogHost } from "../frame/DialogHost";
import { typeInto } from "../frame/fieldTesting";
import { mount, press, run, type Mounted } from "../frame/testing";
import { copiedShownMs, reportFollowMs } from "./DailyReportDialog";
import { reportAgents, reportCosts, reportDay, reportFloors, reportHistory, reportLedger, reportText } from "./reportFixture";

const sound = { enabled: false, volume: 0.5, ambient: true };
const today = dayKey(new Date());
let view: Mounted | undefined;
let asked: PendingQuery[];

const byId = <T extends { id: string }>(items: T[]) => Object.fromEntries(items.map((item) => [item.id, item]));

beforeEach(() => {
  const held = heldQueries();
  asked = held.asked;
  setBackend(recordingCommands().commands, held.queries);
  appStore.setState({
    ...initialStoreData(sound),
    floors: byId(reportFloors),
    agents: byId(reportAgents),
    economy: { settings: defaultEconomySettings, balances: {}, month: [] },
  });
});
afterEach(() => {
  view?.unmount();
  view = undefined;
  setBackend(null);
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const dialog = () => document.querySelector<HTMLElement>(".report-dialog")!;
const q = (selector: string) => dialog().querySelector(selector);
const button = (label: string) => [...dialog().querySelectorAll("button")].find((b) => b.textContent === label) ?? null;
const copyButton = () => [...dialog().querySelectorAll("button")][0];
const total = () => q(".report-total")?.textContent;
const settle = () =>
  act(async () => {
    for (let turn = 0; turn < 5; turn++) await Promise.resolve();
  });

function open() {
  view = mount(<DialogHost />);
  run(() => appStore.getState().openDialog({ kind: "report" }));
}

/** Answers the latest set of three queries with the worked day, or fails some of them. */
async function answerSet(fail: string[] = [], from = asked.length - 3) {
  const set = asked.slice(from, from + 3);
  const values: Record<string, unknown> = { history: reportHistory, costs: reportCosts, ledger: reportLedger };
  for (const query of set) {
    if (fail.includes(query.name)) query.fail();
    else query.answer(values[query.name]);
  }
  await settle();
}

describe("the daily report dialog", () => {
  it("asks the three queries together and builds the report only when all have answered", async () => {
    // The dialog opens on today, and the worked day's figures are those of its own day.
    vi.useFakeTimers({ toFake: ["Date"], now: new Date(`${reportDay}T12:00:00`) });
    open();
    expect(asked.map((a) => [a.name, a.argument])).toEqual([
      ["history", { day: reportDay, limit: 10000 }],
      ["costs", reportDay],
      ["ledger", { month: reportDay.slice(0, 7) }],
    ]);
    expect(total()).toBe("Calculando…");
    expect(button("Copiar")?.disabled).toBe(true);
    asked[0].answer(reportHistory);
    asked[1].answer(reportCosts);
    await settle();
    expect(total()).toBe("Calculando…");
    asked[2].answer(reportLedger);
    await settle();
    expect(total()).toBe("Total $2.65 (estimado)");
    const floorHeadings = [...dialog().querySelectorAll(".report-floor h3")].map((h) => h.textContent);
    expect(floorHeadings).toEqual(["Viejo · $0.00", "Tienda online · $2.25", "App móvil · $0.40"]);
    const tomas = [...dialog().querySelectorAll(".report-floor tbody tr")][2];
    expect([...tomas.querySelectorAll("td")].map((td) => td.textContent)).toEqual([
      "🎨 TomásDiseño",
      "🤝 Revisar textos → ?↘ Diseñar el logo ← Lucía! 2 errores",
      "0 / 0",
      "—",
      "$0.00",
    ]);
    const money = [...dialog().querySelectorAll("section:first-child tr")].map((tr) =>
      [...tr.querySelectorAll("th, td")].map((cell) => cell.textContent),
    );
    expect(money).toEqual([
      ["Caja", "Ingresos", "Gastos", "Beneficio"],
      ["Tienda online", "880 🍌", "1000 🍌", "−120 🍌"],
      ["Caja del calvorna", "120 🍌", "0 🍌", "120 🍌"],
      ["f-gone", "0 🍌", "50 🍌", "−50 🍌"],
    ]);
    expect(button("Descargar .md")?.disabled).toBe(false);

    run(() => appStore.setState({ auth: "plan" }));
    expect(total()).toBe("Total $2.65 (estimado en precio de API; con el plan de Claude no se cobra aparte)");
  });

  it("shows no other day's figures under a newly chosen date, and asks for the latest day once the set out has landed", async () => {
    open();
    await answerSet();
    expect(total()).toBe("Total $2.65 (estimado)");
    typeInto(q('input[aria-label="Día"]'), "2026-11-30");
    expect(total()).toBe("Calculando…");
    expect(q(".report-floor")).toBeNull();
    expect(button("Copiar")?.disabled).toBe(true);
    expect(button("Descargar .md")?.disabled).toBe(true);
    // A second date while the 30th's set is out waits for it rather than dropping it.
    typeInto(q('input[aria-label="Día"]'), "2026-12-01");
    expect(asked.slice(3).map((a) => a.argument)).toEqual([{ day: "2026-11-30", limit: 10000 }, "2026-11-30", { month: "2026-11" }]);
    await answerSet(["costs"], 3);
    expect(total()).toBe("Calculando…");
    expect(q(".report-unread")).toBeNull();
    expect(asked.slice(6).map((a) => a.argument)).toEqual([{ day: "2026-12-01", limit: 10000 }, "2026-12-01", { month: "2026-12" }]);
    await answerSet([], 6);
    expect(total()).toBe("Total $2.65 (estimado)");
    expect(button("Descargar .md")?.disabled).toBe(false);
    typeInto(q('input[aria-label="Día"]'), "");
    expect((q('input[aria-label="Día"]') as HTMLInputElement).value).toBe("2026-12-01");
    expect(asked).toHaveLength(9);
  });

  it("says which answers are missing and offers no copy or file of an incomplete report", async () => {
    vi.useFakeTimers();
    open();
    await answerSet(["costs", "ledger"]);
    expect(q(".report-unread")?.textContent).toBe(
      "Sin respuesta del backend para los costos y los movimientos de caja. El reporte está incompleto.",
    );
    expect(button("Copiar")?.disabled).toBe(true);
    expect(button("Descargar .md")?.disabled).toBe(true);

    // With the economy off the ledger is not part of the report.
    run(() => appStore.setState({ economy: { settings: { ...defaultEconomySettings, enabled: false }, balances: {}, month: [] } }));
    act(() => vi.advanceTimersByTime(reportFollowMs));
    await answerSet(["ledger"]);
    expect(q(".report-unread")).toBeNull();
    expect(button("Copiar")?.disabled).toBe(false);
  });

  it("confirms a copy for a while even when the report is redrawn meanwhile, and not for another day", async () => {
    const writeText = vi.fn<(text: string) => Promise<void>>().mockResolvedValue(undefined);
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    vi.useFakeTimers();
    open();
    await answerSet();
    press(button("Copiar"));
    await settle();
    expect(writeText).toHaveBeenCalledTimes(1);
    expect(copyButton().textContent).toBe("Copiado");

    // A busy building: the report is redrawn with other figures right after the copy.
    run(() => appStore.getState().applyEvent(event({ type: "agent.state", agentId: "a1", state: "thinking" })));
    act(() => vi.advanceTimersByTime(reportFollowMs));
    const redrawn = total();
    const set = asked.slice(-3);
    for (const query of set) {
      const costs = Object.fromEntries(Object.entries(reportCosts).map(([id, range]) => [id, { ...range, end: range.end + 1 }]));
      query.answer(query.name === "history" ? reportHistory : query.name === "costs" ? costs : reportLedger);
    }
    await settle();
    expect(total()).not.toBe(redrawn);
    expect(copyButton().textContent).toBe("Copiado");
    act(() => vi.advanceTimersByTime(copiedShownMs));
    expect(copyButton().textContent).toBe("Copiar");

    press(copyButton());
    await settle();
    expect(copyButton().textContent).toBe("Copiado");
    typeInto(q('input[aria-label="Día"]'), reportDay === today ? "2026-12-12" : reportDay);
    await answerSet();
    expect(copyButton().textContent).toBe("Copiar");

    writeText.mockRejectedValueOnce(new Error("denied"));
    press(copyButton());
    await settle();
    expect(copyButton().textContent).toBe("Copiar");
  });

  it("follows agent changes at most once a second, after the latest change", async () => {
    vi.useFakeTimers();
    open();
    await answerSet();
    for (let i = 0; i < 25; i++) {
      run(() => appStore.getState().applyEvent(event({ type: "agent.state", agentId: "a1", state: i % 2 ? "working" : "thinking" })));
      act(() => vi.advanceTimersByTime(100));
      if (!asked.at(-1)!.settled) await answerSet();
    }
    // 2.5 s of changes every 100 ms: one new set per second, the last one after the latest change.
    expect(asked.length / 3).toBe(1 + 2);
    act(() => vi.advanceTimersByTime(reportFollowMs));
    expect(asked.length / 3).toBe(1 + 3);
    await answerSet();
    act(() => vi.advanceTimersByTime(5000));
    expect(asked.length / 3).toBe(1 + 3);
  });

  it("keeps one set out while the backend is slow, and asks once more when it lands if something changed", async () => {
    vi.useFakeTimers();
    open();
    for (let i = 0; i < 30; i++) {
      run(() => appStore.getState().applyEvent(event({ type: "agent.state", agentId: "a1", state: i % 2 ? "working" : "thinking" })));
      act(() => vi.advanceTimersByTime(100));
    }
    expect(asked).toHaveLength(3);
    await answerSet();
    expect(total()).toBe("Total $2.65 (estimado)");
    expect(asked).toHaveLength(6);
    await answerSet();
    act(() => vi.advanceTimersByTime(5000));
    expect(asked).toHaveLength(6);
  });

  it("downloads the Markdown as niral-reporte-<day>.md and releases the link right after", async () => {
    const blobs: Blob[] = [];
    const created = vi.spyOn(URL, "createObjectURL").mockImplementation((blob) => {
      blobs.push(blob as Blob);
      return "blob:report";
    });
    const revoked = vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => undefined);
    const clicks: [string, string, boolean][] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push([this.download, this.href, revoked.mock.calls.length > 0]);
    });
    open();
    typeInto(q('input[aria-label="Día"]'), reportDay === today ? "2026-12-12" : reportDay);
    typeInto(q('input[aria-label="Día"]'), reportDay);
    // Today's set lands first and is not shown; the chosen day is asked for then.
    await answerSet();
    await answerSet();
    press(button("Descargar .md"));
    expect(clicks).toEqual([["niral-reporte-2026-12-13.md", "blob:report", false]]);
    expect(created).toHaveBeenCalledTimes(1);
    expect(revoked).toHaveBeenCalledWith("blob:report");
    expect(blobs[0].type).toBe("text/markdown;charset=utf-8");
    const text = await new Promise<string>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result as string);
      reader.readAsText(blobs[0]);
    });
    expect(text).toBe(reportText);
    expect(document.querySelector("a[download]")).toBeNull();
  });
});
