// The task board over a long history in a real browser: the page, linked to
// the test backend with 30,000 tasks (25,000 on the board) and 20,000 chat
// lines, at 1440 × 900 in headless Chromium. Prints how long pressing T takes
// until the board's first frame is painted, and the page's main thread's
// processor time for that and for 50 chat lines and 50 agent states (which
// touch no task) and 50 task changes pushed by the backend with the board
// open against the same events with the shortcut help open instead (the 3D
// view holds its frames under any dialog, so only the board differs), with
// the longest single task of the page. Processor time, unlike the clock,
// does not count other programs' turns on a loaded machine. Asserts nothing.
//
// Run after `npm run build`: npm run bench:board-browser (inside a network
// namespace of its own: the test backend takes port 4000).
// BENCH_ROUNDS (default 5) sets the rounds.
import type { CDPSession, Page } from "playwright-core";
import { TestBackend } from "../tests/backend/testBackend";
import { launchChromium } from "../tests/e2e/support/browser";
import { distDir } from "../tests/e2e/support/paths";
import { serveDirectory } from "../tests/e2e/support/staticServer";
import { longHistorySnapshot, messageCount, minuteApart, taskCount } from "../web/work/longHistoryFixture";
import { agentState, chatLine, taskChange } from "./boardEvents";
import { median } from "./median";

const viewport = { width: 1440, height: 900 };
const rounds = Math.max(1, Number(process.env.BENCH_ROUNDS ?? 5));
const eventCount = 50;
const eventGapMs = 20;

// Marks the moment T (the board) or ? (the shortcut help, a small dialog
// that shows what opening any dialog costs on this machine) is pressed, then
// the dialog in the page and the end of the first frame painted with it, and
// keeps the page's long tasks.
const probe = `
  const shows = { t: ".task-board", "?": '[data-kind="shortcuts"]' };
  window.__dialog = { pressedAt: 0, drawnAt: 0, shownAt: 0, longTasks: [] };
  addEventListener("keydown", (event) => {
    const selector = shows[event.key];
    if (!selector) return;
    Object.assign(window.__dialog, { pressedAt: performance.now(), drawnAt: 0, shownAt: 0 });
    const seen = () => {
      if (!document.querySelector(selector)) return false;
      window.__dialog.drawnAt = performance.now();
      requestAnimationFrame(() => setTimeout(() => { window.__dialog.shownAt = performance.now(); }));
      return true;
    };
    if (seen()) return;
    const observer = new MutationObserver(() => { if (seen()) observer.disconnect(); });
    observer.observe(document.body, { childList: true, subtree: true });
  }, true);
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__dialog.longTasks.push(entry.duration);
  }).observe({ type: "longtask", buffered: true });
`;

type DialogProbe = { pressedAt: number; drawnAt: number; shownAt: number; longTasks: number[] };
const readProbe = (page: Page) => page.evaluate(() => (window as unknown as { __dialog: DialogProbe }).__dialog);

/**
 * Milliseconds from pressing `key` to its dialog in the page, and to its
 * first frame painted; and the main thread's processor time until then.
 */
async function openDialogMs(
  page: Page,
  session: CDPSession,
  key: "t" | "?",
): Promise<{ drawn: number; painted: number; processor: number }> {
  const before = await mainThreadMs(session);
  await page.keyboard.press(key);
  await page.waitForFunction(() => (window as unknown as { __dialog: DialogProbe }).__dialog.shownAt > 0, undefined, {
    timeout: 120_000,
    polling: 100,
  });
  const processor = (await mainThreadMs(session)) - before;
  const { pressedAt, drawnAt, shownAt } = await readProbe(page);
  return { drawn: drawnAt - pressedAt, painted: shownAt - pressedAt, processor };
}

async function closeDialog(page: Page): Promise<void> {
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => !document.querySelector('[role="dialog"]'), undefined, { timeout: 120_000 });
}

/** The processor time the page's main thread has used so far, in milliseconds. */
async function mainThreadMs(session: CDPSession): Promise<number> {
  const { metrics } = await session.send("Performance.getMetrics");
  return (metrics.find((metric) => metric.name === "ThreadTime")?.value ?? 0) * 1000;
}

/** The main thread's processor milliseconds and the longest task while the backend sends events, one every few milliseconds. */
async function eventsCost(page: Page, session: CDPSession, backend: TestBackend, make: (i: number) => unknown): Promise<{ ms: number; longest: number }> {
  await page.evaluate(() => {
    (window as unknown as { __dialog: DialogProbe }).__dialog.longTasks = [];
  });
  const before = await mainThreadMs(session);
  for (let i = 0; i < eventCount; i++) {
    backend.push(make(i));
    await new Promise((resolve) => setTimeout(resolve, eventGapMs));
  }
  await page.waitForTimeout(1_000);
  const ms = (await mainThreadMs(session)) - before;
  const { longTasks } = await readProbe(page);
  return { ms, longest: Math.max(0, ...longTasks) };
}

interface Readings {
  open: number[];
  other: number[];
  longest: number[];
}

const noReadings = (): Readings => ({ open: [], other: [], longest: [] });

async function main() {
  const history = longHistorySnapshot(minuteApart).snapshot;
  const backend = await TestBackend.start({ snapshot: history, port: 4000 });
  const site = await serveDirectory(distDir);
  const { browser } = await launchChromium();
  try {
    const context = await browser.newContext({ viewport, deviceScaleFactor: 1 });
    await context.addInitScript(probe);
    const errors: string[] = [];
    const drawn: number[] = [];
    const opening: number[] = [];
    const openingProcessor: number[] = [];
    const helpOpening: number[] = [];
    const helpProcessor: number[] = [];
    const kinds = [
      { name: "chat lines", make: chatLine, readings: noReadings() },
      { name: "agent states", make: agentState, readings: noReadings() },
      { name: "task changes", make: taskChange(history), readings: noReadings() },
    ];
    let cards = 0;
    for (let round = 0; round < rounds; round++) {
      // Each round a fresh page: the first opening, with nothing warmed up, is the one a user waits for.
      const page = await context.newPage();
      page.on("pageerror", (error) => errors.push(String(error)));
      const session = await context.newCDPSession(page);
      await session.send("Performance.enable");
      // The page's timers wait until it has linked: on a loaded machine its first frames could
      // otherwise hold it past the 1.5 s it gives a backend, and it would run its simulator.
      const start = Date.now();
      await page.clock.install({ time: start });
      await page.clock.pauseAt(start + 1000);
      await page.goto(site.url + "/");
      await page.waitForSelector('[data-source="server"]', { timeout: 120_000 });
      await page.clock.resume();
      await page.waitForFunction(() => document.querySelectorAll("select.floor-select option").length >= 20, undefined, {
        timeout: 120_000,
      });
      // Let the first frames and shader compilation pass.
      await page.waitForTimeout(3_000);
      const opened = await openDialogMs(page, session, "t");
      drawn.push(opened.drawn);
      opening.push(opened.painted);
      openingProcessor.push(opened.processor);
      cards = await page.evaluate(() => document.querySelectorAll(".task-card").length);
      await closeDialog(page);
      await page.waitForTimeout(500);
      const help = await openDialogMs(page, session, "?");
      helpOpening.push(help.painted);
      helpProcessor.push(help.processor);
      await closeDialog(page);
      for (const { make, readings } of kinds) {
        await openDialogMs(page, session, "t");
        await page.waitForTimeout(500);
        const withBoard = await eventsCost(page, session, backend, make);
        readings.open.push(withBoard.ms);
        readings.longest.push(withBoard.longest);
        await closeDialog(page);
        await openDialogMs(page, session, "?");
        await page.waitForTimeout(500);
        readings.other.push((await eventsCost(page, session, backend, make)).ms);
        await closeDialog(page);
        await page.waitForTimeout(500);
      }
      await page.close();
    }
    const lines = [
      `task board over ${taskCount} tasks and ${messageCount} chat lines, Chromium at ${viewport.width}×${viewport.height} (median of ${rounds}):`,
      `  T pressed to the board painted, first time on a fresh page: ${median(opening).toFixed(0)} ms ` +
        `(to the board in the page ${median(drawn).toFixed(0)} ms; main thread's processor time ${median(openingProcessor).toFixed(0)} ms); ` +
        `${cards} cards drawn`,
      `  ? pressed to the shortcut help painted, for comparison: ${median(helpOpening).toFixed(0)} ms ` +
        `(main thread's processor time ${median(helpProcessor).toFixed(0)} ms)`,
    ];
    for (const { name, readings } of kinds) {
      const openMs = median(readings.open);
      const otherMs = median(readings.other);
      lines.push(
        `  ${eventCount} ${name}, main thread's processor time: board open ${openMs.toFixed(0)} ms, help open instead ${otherMs.toFixed(0)} ms, ` +
          `open ÷ other ${(openMs / otherMs).toFixed(2)}; longest task with the board open ${median(readings.longest).toFixed(0)} ms`,
      );
    }
    console.log(lines.join("\n"));
    if (errors.length > 0) console.log(`page errors: ${errors.join(" | ")}`);
  } finally {
    await browser.close();
    await site.close();
    await backend.close();
  }
}

void main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
