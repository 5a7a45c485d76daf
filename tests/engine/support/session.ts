// One program per test file: started with its test switch, its main window's
// page driven through the engine's WebDriver and linked to a test backend.

import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import type { WebDriver } from "selenium-webdriver";
import { expect, onTestFailed } from "vitest";
import type { Snapshot } from "../../../web/core/events";
import { TestBackend, type TestBackendOptions } from "../../backend/testBackend";
import { outputDir, ProgramUnderTest, waitFor } from "./program";

/** Where the page inside the shell looks for its backend. */
const shellBackendPort = 4317;

export interface EngineSession {
  program: ProgramUnderTest;
  driver: WebDriver;
  backend: TestBackend;
  close(): Promise<void>;
}

/** The source the top bar's chip shows: "connecting", "server" or "sim". */
export function pageSource(driver: WebDriver): Promise<string | null> {
  return driver.executeScript<string | null>(
    "const chip = document.querySelector('[data-source]'); return chip && chip.getAttribute('data-source');",
  );
}

/** Starts the program, opens a session on its main window and links the page to a backend serving `snapshot`. */
export async function openEngineSession(snapshot: Snapshot, options: TestBackendOptions = {}): Promise<EngineSession> {
  const program = await ProgramUnderTest.start({ automation: true });
  let backend: TestBackend | undefined;
  try {
    const driver = await program.session();
    backend = await TestBackend.start({ ...options, snapshot, port: shellBackendPort });
    await waitFor(async () => (await pageSource(driver)) === "server", "the page to link to the test backend");
    const opened = backend;
    return {
      program,
      driver,
      backend: opened,
      async close() {
        await driver.quit().catch(() => undefined);
        await opened.close();
        await program.stop();
      },
    };
  } catch (error) {
    await backend?.close();
    const log = program.log();
    await program.stop();
    throw new Error(`${(error as Error).message}\nthe program said:\n${log}`);
  }
}

function screenshotName(): string {
  const name = expect.getState().currentTestName ?? "test";
  return `engine-${name.replace(/[^\p{L}\p{N}]+/gu, "-").replace(/^-|-$/g, "").slice(0, 120) || "test"}`;
}

/** Saves a screenshot of the window's page into test-output/ under `name`. */
export async function saveScreenshot(driver: WebDriver, name: string): Promise<string> {
  mkdirSync(outputDir, { recursive: true });
  const file = path.join(outputDir, `${name}.png`);
  writeFileSync(file, Buffer.from(await driver.takeScreenshot(), "base64"));
  return file;
}

/** Inside a test: a screenshot lands in test-output/ when the test fails. */
export function screenshotOnFailure(driver: WebDriver): void {
  onTestFailed(async () => {
    await saveScreenshot(driver, screenshotName()).catch(() => undefined);
  });
}
