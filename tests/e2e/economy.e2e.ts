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
