import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { expect, inject, onTestFailed, onTestFinished } from "vitest";
import { distDir, outputDir } from "./paths";
import { serveDirectory, type StaticServer } from "./staticServer";

/** Debian's Chromium with a software GPU: WebGL 2 through SwiftShader, no sandbox, nothing phoning home. */
export async function launchChromium(): Promise<{ browser: Browser; userDataDir: string }> {
  const userDataDir = mkdtempSync(path.join(os.tmpdir(), "niral-chromium-"));
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    ignoreDefaultArgs: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--enable-unsafe-swiftshader",
      "--remote-debugging-pipe",
      `--user-data-dir=${userDataDir}`,
    ],
  });
  return { browser, userDataDir };
}

export interface OpenPageOptions {
  viewport?: { width: number; height: number };
  /** "app" is the built page in dist/; "harness" the scene harness of these tests. */
  site?: "app" | "harness";
  /** Installs Playwright's fake clock, paused, before the page loads; time then moves only through `page.clock`. */
  fakeClock?: boolean;
  /**
   * Installs the fake clock at the real time, paused, before the page loads:
   * no timer of the page fires until the caller resumes it (`page.clock.resume()`).
   */
  holdTimers?: boolean;
  /** Runs in the page before its own scripts. */
  initScript?: string;
}

export interface OpenedPage {
  page: Page;
  context: BrowserContext;
  browser: Browser;
  /** Uncaught errors and console errors of the page, in order. */
  errors: string[];
  close(): Promise<void>;
}

function screenshotName(): string {
  const name = expect.getState().currentTestName ?? "test";
  return name.replace(/[^\p{L}\p{N}]+/gu, "-").replace(/^-|-$/g, "").slice(0, 120) || "test";
}

/**
 * Opens `query` (e.g. "?looks" or "/?sim&fps") in a fresh headless Chromium.
 * Called inside a test, it saves a screenshot into test-output/ when that
 * test fails and closes everything when the test ends.
 */
export async function openPage(query: string, options: OpenPageOptions = {}): Promise<OpenedPage> {
  const root = options.site === "harness" ? inject("harnessDir") : distDir;
  const server: StaticServer = await serveDirectory(root);
  const { browser, userDataDir } = await launchChromium();
  const context = await browser.newContext({ viewport: options.viewport ?? { width: 1280, height: 800 }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  if (options.initScript) await page.addInitScript(options.initScript);
  if (options.fakeClock) {
    // Installed, the fake clock still follows real time; paused, it moves only when the test runs it.
    const start = Date.parse("2026-12-13T10:00:00Z");
    await page.clock.install({ time: start });
    await page.clock.pauseAt(start + 1000);
  } else if (options.holdTimers) {
    const start = Date.now();
    await page.clock.install({ time: start });
    await page.clock.pauseAt(start + 1000);
  }

  let closed = false;
  const close = async () => {
    if (closed) return;
    closed = true;
    await browser.close().catch(() => undefined);
    await server.close();
    rmSync(userDataDir, { recursive: true, force: true });
  };
  try {
    onTestFailed(async () => {
      if (closed) return;
      mkdirSync(outputDir, { recursive: true });
      await page.screenshot({ path: path.join(outputDir, `${screenshotName()}.png`) }).catch(() => undefined);
    });
    onTestFinished(close);
  } catch {
    // Opened outside a test (in a hook): the caller closes it.
  }
  const pathAndQuery = query.startsWith("/") ? query : `/${query}`;
  await page.goto(server.url + pathAndQuery, { waitUntil: "load" });
  return { page, context, browser, errors, close };
}

/** Saves a screenshot into test-output/ under `name`, for a person to look at. */
export async function saveScreenshot(page: Page, name: string): Promise<string> {
  mkdirSync(outputDir, { recursive: true });
  const file = path.join(outputDir, `${name}.png`);
  await page.screenshot({ path: file });
  return file;
}

/**
 * Gives the page a new viewport size and waits until it has heard of it: the
 * page's resize listeners run at its next rendering update, which a loaded
 * machine may hold back past `setViewportSize`'s answer, and work they hand
 * to React runs after them. Every test resizes through here (a check in the
 * unit suite holds the e2e tests to it).
 */
export async function resizeViewport(page: Page, size: { width: number; height: number }): Promise<void> {
  const current = page.viewportSize();
  if (current?.width === size.width && current.height === size.height) return;
  // A message channel, not a timer: tests may hold the page's clock.
  await page.evaluate(() => {
    (window as unknown as { __resized: Promise<void> }).__resized = new Promise((heard) =>
      addEventListener(
        "resize",
        () => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => heard();
          channel.port2.postMessage(null);
        },
        { once: true },
      ),
    );
  });
  await page.setViewportSize(size);
  await page.evaluate(() => (window as unknown as { __resized: Promise<void> }).__resized);
}
