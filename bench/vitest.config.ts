import { defineConfig } from "vitest/config";

// Benchmarks that draw components need the DOM the component tests use; they
// print figures and assert nothing.
export default defineConfig({
  test: {
    include: ["bench/**/*.bench.tsx"],
    environment: "jsdom",
    testTimeout: 600_000,
  },
});
