import { defineConfig } from "vitest/config";

// Unit tests sit beside the code they test: plain logic runs in Node,
// components (*.test.tsx) in jsdom. Browser end-to-end runs live under
// tests/ with their own configuration.
export default defineConfig({
  test: {
    projects: [
      {
        test: {
          name: "core",
          include: ["web/**/*.test.ts"],
          environment: "node",
        },
      },
      {
        test: {
          name: "components",
          include: ["web/**/*.test.tsx"],
          environment: "jsdom",
        },
      },
    ],
  },
});
