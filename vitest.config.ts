import { defineConfig } from "vitest/config";

// Unit tests sit beside the code they test: plain logic runs in Node,
// components (*.test.tsx) in jsdom. Browser end-to-end runs live under
// tests/ with their own configuration.

// A guard against hangs, not a speed check: tests over real sockets and
// jsdom renders can run long on a loaded machine.
const testTimeout = 30_000;

export default defineConfig({
  test: {
    projects: [
      {
        test: {
          name: "core",
          include: ["web/**/*.test.ts", "tests/layers/**/*.test.ts", "tests/outcomes/**/*.test.ts", "tests/words/**/*.test.ts", "tests/resizes/**/*.test.ts"],
          environment: "node",
          testTimeout,
        },
      },
      {
        test: {
          name: "components",
          include: ["web/**/*.test.tsx"],
          environment: "jsdom",
          testTimeout,
        },
      },
    ],
  },
});
