import { defineConfig } from "vitest/config";

// The page in the engine it ships in: each file starts the built program
// (build/shell/niral) with its test switch on the display it is given (the
// test command runs this suite under Xvfb) and drives the main window's page
// through WebKitGTK's own WebDriver. One file at a time: every program claims
// the backend port, 127.0.0.1:4317.
export default defineConfig({
  test: {
    name: "engine",
    root: new URL("../..", import.meta.url).pathname,
    include: ["tests/engine/**/*.engine.ts"],
    environment: "node",
    fileParallelism: false,
    maxWorkers: 1,
    testTimeout: 120_000,
    hookTimeout: 120_000,
    teardownTimeout: 30_000,
  },
});
