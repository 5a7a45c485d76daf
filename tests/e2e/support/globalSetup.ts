import { existsSync, mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import type { TestProject } from "vitest/node";
import { buildHarness } from "./harnessBuild";
import { distDir, repoRoot } from "./paths";

declare module "vitest" {
  export interface ProvidedContext {
    /** The built test harness page (scene stages that the app does not show by itself). */
    harnessDir: string;
  }
}

/**
 * Makes sure the page is built (the test command builds it first; a bare run
 * builds it here) and builds the scene harness into a throw-away folder.
 */
export default async function setup(project: TestProject) {
  if (!existsSync(path.join(distDir, "index.html"))) {
    const { build } = await import("vite");
    await build({ configFile: path.join(repoRoot, "vite.config.ts"), logLevel: "warn" });
  }
  const harnessDir = mkdtempSync(path.join(os.tmpdir(), "niral-harness-"));
  await buildHarness(harnessDir);
  project.provide("harnessDir", harnessDir);
  return () => rmSync(harnessDir, { recursive: true, force: true });
}
