import { readFile } from "node:fs/promises";
import type { Locator } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { makeTask } from "../../web/core/testFixtures";
import { longHistorySnapshot, minuteApart } from "../../web/work/longHistoryFixture";
import {
  reportCosts,
  reportDay,
  reportHistory,
  reportLedger,
  reportSnapshot,
  reportText,
} from "../../web/work/reportFixture";
import type { TestBackend } from "../backend/testBackend";
import { openLinkedPage, startPageBackend } from "./support/backend";
import { saveScreenshot } from "./support/browser";

let backend: TestBackend | undefined;
afterEach(async () => {
  await backend?.close();
  backend = undefined;
});

const box = '[role="dialog"]';

describe("work dialogs in the browser", () => {
  it("lays the task board out in rows of four and downloads the daily report as its Markdown file", async () => {
    backend = await startPageBackend(
      {
        ...reportSnapshot,
        tasks: [
          makeTask({ id: "t1", floorId: "f1", agentId: "a1", title: "Rediseñar la portada", status: "doing", size: "L" }),
          makeTask({ id: "t2", floorId: "f1", agentId: "a2", title: "Logo", description: "en SVG", status: "todo" }),
          makeTask({ id: "t3", floorId: "f2", agentId: "a3", title: "Responder tickets", status: "done" }),
        ],
      },
      {
        replyToQuery: ({ name }) => ({
          value: name === "history" ? reportHistory : name === "costs" ? reportCosts : name === "ledger" ? reportLedger : null,
        }),
      },
    );
    // A paused page clock: on a loaded machine the page cannot give up on the backend and run the simulator.
    const { page, errors } = await openLinkedPage("/", { viewport: { width: 1440, height: 900 }, fakeClock: true });

    await page.click('button:text-is("Tareas")');
    await page.waitForSelector(".task-board");
    const tops = await page.$$eval(".task-column", (columns) => columns.map((c) => Math.round(c.getBoundingClientRect().top)));
    expect(new Set(tops.slice(0, 4)).size).toBe(1);
    expect(tops[4]).toBeGreaterThan(tops[0]);
    // With the size select the form's button moves to a second row.
    const [titleTop, buttonTop] = await page.$$eval('.task-form input[aria-label="Título"], .task-form button', (elements) =>
      elements.map((e) => e.getBoundingClientRect().top),
    );
    expect(buttonTop).toBeGreaterThan(titleTop);
    await saveScreenshot(page, "work-task-board");
    await page.keyboard.press("Escape");

    await page.click('button:text-is("Más ▾")');
    await page.click('[role="menuitem"]:has-text("Reporte diario")');
    await page.fill(`${box} input[aria-label="Día"]`, reportDay);
    const downloadButton = page.locator(`${box} button:text-is("Descargar .md")`);
    await page.waitForSelector('.report-total:text-is("Total $2.65 (estimado)")');
    await saveScreenshot(page, "work-daily-report");
    const [download] = await Promise.all([page.waitForEvent("download"), downloadButton.click()]);
    expect(download.suggestedFilename()).toBe("niral-reporte-2026-12-13.md");
    expect(await readFile(await download.path(), "utf8")).toBe(reportText);
    expect(errors).toEqual([]);
  });

  it("opens the board of a long history a page per column, and shows a task the search found far down its column", async () => {
    backend = await startPageBackend(longHistorySnapshot(minuteApart).snapshot);
    const { page, errors } = await openLinkedPage("/", { viewport: { width: 1440, height: 900 } });
    await page.waitForFunction(() => document.querySelectorAll("select.floor-select option").length >= 20, undefined, {
      timeout: 60_000,
    });

    await page.keyboard.press("t");
    await page.waitForSelector(".task-board", { timeout: 60_000 });
    const headings = await page.$$eval(".task-column h3", (hs) => hs.map((h) => h.textContent));
    expect(headings).toEqual(["Por hacer 5000", "En curso 0", "Esperando 0", "Interrumpidas 5000", "Hechas 15000"]);
    expect(await page.locator(".task-card").count()).toBe(60);
    const more = page.locator('.task-column[data-status="todo"] .task-more');
    expect(await more.textContent()).toBe("Mostrar 20 más");
    await more.scrollIntoViewIfNeeded();
    await saveScreenshot(page, "work-task-board-long");
    await page.keyboard.press("Escape");

    // Task 5 is the oldest of its floor's 500 to do: the last of its column.
    await page.keyboard.press("Control+k");
    await page.fill('input[aria-label="Buscar"]', "Tarea 5 del historial");
    await page.waitForSelector('.search-title:text-is("Tarea 5 del historial largo")');
    await page.keyboard.press("Enter");
    const found = page.locator(".task-card-found");
    await found.waitFor({ timeout: 60_000 });
    expect(await found.locator(".task-card-title").textContent()).toBe("Tarea 5 del historial largo");
    expect(await page.locator('.task-column[data-status="todo"] h3').textContent()).toBe("Por hacer 500");
    expect(await page.locator(".task-card").count()).toBeLessThanOrEqual(60);
    expect(await page.evaluate(() => document.activeElement?.classList.contains("task-card-found"))).toBe(true);
    // Scrolled to: the card lies within the board's scrolling area.
    const edges = (selector: string) =>
      page.$eval(selector, (element) => {
        const box = element.getBoundingClientRect();
        return { top: box.top, bottom: box.bottom };
      });
    const card = await edges(".task-card-found");
    const area = await edges(".task-columns");
    expect(card.top).toBeGreaterThanOrEqual(area.top);
    expect(card.bottom).toBeLessThanOrEqual(area.bottom);
    await saveScreenshot(page, "work-task-board-found");

    // A card holds only its chosen options until the pointer or the focus comes into it; then a
    // choice with the mouse goes through as on any select.
    const assigneeOf = (card: Locator) => card.locator('select[aria-label="Asignada a"]');
    const optionCount = (card: Locator) => assigneeOf(card).evaluate((select) => (select as HTMLSelectElement).options.length);
    expect(await optionCount(found), "the focused card").toBeGreaterThan(1);
    const other = page.locator('.task-column[data-status="todo"] .task-card:not(.task-card-found)').first();
    expect(await optionCount(other), "a card the user has not come near").toBe(1);
    await other.hover();
    expect(await optionCount(other)).toBeGreaterThan(1);
    const assignee = assigneeOf(other);
    const chosen = await assignee.evaluate((select) => {
      const element = select as HTMLSelectElement;
      return [...element.options].find((option) => option.value !== "" && option.value !== element.value)!.value;
    });
    await assignee.selectOption(chosen);
    await expect
      .poll(() => backend!.commands.find((call) => call.name === "updateTask")?.args, { timeout: 10_000 })
      .toEqual([expect.any(String), { agentId: chosen }]);
    expect(errors).toEqual([]);
  });
});
