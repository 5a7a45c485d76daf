import react from "@vitejs/plugin-react";
import path from "node:path";
import { build } from "vite";
import { repoRoot } from "./paths";

/** Builds tests/e2e/harness (a page that mounts scene parts on their own) into `outDir`. */
export async function buildHarness(outDir: string): Promise<void> {
  await build({
    configFile: false,
    root: path.join(repoRoot, "tests/e2e/harness"),
    base: "/",
    logLevel: "warn",
    plugins: [react()],
    build: { outDir, emptyOutDir: true, assetsInlineLimit: 0, chunkSizeWarningLimit: 8192, modulePreload: false },
  });
}
