import { fileURLToPath } from "node:url";
import path from "node:path";

export const repoRoot = path.resolve(fileURLToPath(new URL("../../..", import.meta.url)));
/** The built page, as the shell embeds it. */
export const distDir = path.join(repoRoot, "dist");
/** Screenshots of failed tests and other run products. */
export const outputDir = path.join(repoRoot, "test-output");
