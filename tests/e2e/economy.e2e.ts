import { afterEach, describe, expect, it } from "vitest";
import { defaultEconomySettings } from "../../web/core/economy";
import type { Snapshot } from "../../web/core/events";
import type { EconomyEntry } from "../../web/core/records";
import { makeAgent, makeFloor } from "../../web/core/testFixtures";
import type { TestBackend } from "../backend/testBackend";
import { openLinkedPage, startPageBackend } from "./support/backend";
import { saveScreenshot } from "./support/browser";

let backend: TestBackend | undefined;
afterEach(async () => {
  await backend?.close();
  backend = undefined;
});

// The page runs on a paused clock (its backend fallback then never fires on a
// loaded machine), set to 13 December 2026; entries are in that month, local time.
const now = new Date(2026, 11, 13);
const lastDay = new Date(now.getFullYear(), now.getMonth() + 1, 0).getDate();
const onDay = (day: number) => new Date(now.getFullYear(), now.getMonth(), day, 11).toISOString();

const flows: Array<[day: number, kind: string, amount: number, note: string]> = [
  [1, "capital", 1000, "Capital inicial"],
  [2, "invoice", 330, "Tarea «Portada» (mediana) +10 %"],
  [3, "salary", -120, "Sueldo de Lucía"],
  [9, "invoice", 880, "Tarea «Pasarela de pago» (grande) +10 %"],
  [10, "salary", -120, "Sueldo de Lucía"],
  [14, "rent-out", -180, "Alquiler semanal"],
  [17, "invoice", 110, "Tarea «Textos» (pequeña) +10 %"],
  [23, "salary", -240, "Sueldos"],
  [lastDay, "invoice", 330, "Tarea «Checkout» (mediana) +10 %"],
  [lastDay, "operations", -60, "Costo estimado de Claude"],
];
const ledger: EconomyEntry[] = flows.map(([day, kind, amount, note], i) => ({
  id: `e${i}`,
  ts: onDay(day),
  account: "f1",
  kind,
  amount,
  agentId: kind === "invoice" || kind === "salary" ? "a1" : null,
  note,
}));

const building: Snapshot = {
  floors: [makeFloor({ id: "f1", name: "Tienda online", level: 1, color: "#1D9E75" })],
  agents: [makeAgent({ id: "a1", floorId: "f1", name: "Lucía", deskIndex: 0 })],
  messages: [],
  approvals: [],
  economy: { settings: defaultEconomySettings, balances: { f1: 1930, building: 1180 }, month: [] },
  setup: { done: true, baseDir: "C:\\dev", ownerName: "Ana", companyName: "Velkop Labs" },
};

describe("the economy dialog in a browser", () => {
  it("opens from the floor's badge and draws the balance tab's cards and weekly chart at their sizes", async () => {
    backend = await startPageBackend(building, {
      replyToQuery: (call) => (call.name === "ledger" ? { value: ledger } : "no-value"),
    });
    const { page, errors } = await openLinkedPage("/", { viewport: { width: 1280, height: 860 }, fakeClock: true });

    await page.click(".balance-badge");
    await page.waitForSelector('[role="dialog"][data-kind="economy"] .payroll');
    await page.click('[role="tab"]:text-is("Balance")');
    await page.waitForSelector(".week-chart");

    const layout = await page.evaluate(() => {
      const box = (selector: string) => document.querySelector(selector)!.getBoundingClientRect();
      const cards = [...document.querySelectorAll(".balance-card")].map((card) => card.getBoundingClientRect().top);
      const bars = [...document.querySelectorAll<HTMLElement>(".bar")].map((bar) => bar.getBoundingClientRect());
      return {
        area: box(".week-bars").height,
        cardRows: new Set(cards).size,
        widths: [...new Set(bars.map((bar) => bar.width))],
        shortest: Math.min(...bars.map((bar) => bar.height)),
        tallest: Math.max(...bars.map((bar) => bar.height)),
        gap: bars[1].left - bars[0].right,
      };
    });
    // 760 px leave room for the four cards in one row; the tallest bar fills the 160 px area
    // less its bottom rule, and an empty week keeps its 2 px stubs.
    expect(layout).toEqual({ area: 160, cardRows: 1, widths: [18], shortest: 2, tallest: 159, gap: 4 });
    await saveScreenshot(page, "economy-balance-tab");
    expect(errors).toEqual([]);
  });
});

describe("the economy dialog on a narrow window", () => {
  const huge = Number.MAX_SAFE_INTEGER;
  const rich: Snapshot = {
    ...building,
    agents: [makeAgent({ id: "a1", floorId: "f1", name: "Lucía Fernández de la Torre", deskIndex: 0, model: { provider: "ollama", model: "qwen2.5-coder:7b" } })],
    economy: { settings: { ...defaultEconomySettings, enabled: true }, balances: { f1: -huge, building: huge }, month: [] },
  };
  const bigLedger: EconomyEntry[] = [
    { id: "s1", ts: onDay(3), account: "f1", kind: "salary", amount: -1_234_567, agentId: "a1", note: "Sueldo" },
    { id: "i1", ts: onDay(4), account: "f1", kind: "invoice", amount: 98_765_432, agentId: "a1", note: "Tarea" },
    { id: "o1", ts: onDay(5), account: "f1", kind: "operations", amount: -huge, agentId: null, note: "Costo" },
  ];

  it("shows the payroll without sideways scrolling and every balance card's figure inside its card at 560 px", async () => {
    backend = await startPageBackend(rich, {
      replyToQuery: (call) => (call.name === "ledger" ? { value: bigLedger } : "no-value"),
    });
    const { page } = await openLinkedPage("/", { viewport: { width: 560, height: 860 }, fakeClock: true });
    await page.click(".balance-badge");
    await page.waitForSelector('[role="dialog"][data-kind="economy"] .payroll');
    await saveScreenshot(page, "economy-payroll-560");
    const sideways = () =>
      page.evaluate(() =>
        [...document.querySelectorAll<HTMLElement>('[role="dialog"], [role="dialog"] *')]
          .filter((element) => element.scrollWidth > element.clientWidth + 1 && getComputedStyle(element).overflowX !== "visible")
          .map((element) => element.className),
      );
    expect(await sideways()).toEqual([]);
    const table = await page.evaluate(() => {
      const body = document.querySelector('[role="dialog"] .dialog-body')!.getBoundingClientRect();
      const payroll = document.querySelector('[role="dialog"] .payroll')!.getBoundingClientRect();
      return { inside: payroll.left >= body.left - 0.5 && payroll.right <= body.right + 0.5 };
    });
    expect(table.inside).toBe(true);

    await page.click('[role="tab"]:text-is("Balance")');
    await page.waitForSelector(".balance-card");
    const cards = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>(".balance-card")].map((card) => {
        const value = card.querySelector<HTMLElement>(".balance-card-value")!;
        const outer = card.getBoundingClientRect();
        const inner = value.getBoundingClientRect();
        return { text: value.textContent, fits: inner.right <= outer.right + 0.5 && value.scrollWidth <= value.clientWidth + 1 };
      }),
    );
    expect(cards[0]).toEqual({ text: "−9.007.199.254.740.991 🍌", fits: true });
    expect(cards.filter((card) => !card.fits)).toEqual([]);
    expect(await sideways()).toEqual([]);
    await saveScreenshot(page, "economy-balance-560");
  });
});
