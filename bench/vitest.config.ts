import { defineConfig } from "vitest/config";

// Benchmarks that draw components need the DOM the component tests use; they
// print figures and assert nothing. React runs as it does in the page, in its
// production build, not with the development checks the tests want.
export default defineConfig({
  oxc: { jsx: { runtime: "automatic", development: false } },
  test: {
    include: ["bench/**/*.bench.tsx"],
    environment: "jsdom",
    env: { NODE_ENV: "production" },
    testTimeout: 600_000,
  },
});
