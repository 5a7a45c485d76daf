import { defineConfig } from "vitest/config";

// Benchmarks that draw components need the DOM the component tests use; they
// print figures and assert nothing. React runs as it does in the page, in its
// production build, not with the development checks the tests want. A
// benchmark may collect garbage before it starts the clock, so one run does
// not pay for the last one's.
export default defineConfig({
  oxc: { jsx: { runtime: "automatic", development: false } },
  test: {
    include: ["bench/**/*.bench.tsx"],
    environment: "jsdom",
    env: { NODE_ENV: "production" },
    testTimeout: 600_000,
    execArgv: ["--expose-gc"],
  },
});
