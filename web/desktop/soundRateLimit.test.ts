import { describe, expect, it } from "vitest";
import { createSoundRateLimiter } from "./soundRateLimit";

type Step = [at: number, forced: boolean, allowed: boolean];

describe("sound rate limiter", () => {
  const cases: Array<{ name: string; steps: Step[] }> = [
    {
      name: "six in a second pass, the seventh is refused",
      steps: [...[0, 100, 200, 300, 400, 500].map((t): Step => [t, false, true]), [600, false, false]],
    },
    {
      name: "an entry exactly 1000 ms old still counts; 1 ms later it has left the window",
      steps: [
        ...[0, 1, 2, 3, 4, 5].map((t): Step => [t, false, true]),
        [1000, false, false],
        [1001, false, true],
      ],
    },
    {
      name: "forced sounds are never refused but fill the window for the normal ones",
      steps: [
        ...[0, 10, 20, 30, 40, 50, 60].map((t): Step => [t, true, true]),
        [70, false, false],
        [1005, false, false],
        [1011, false, true],
      ],
    },
    {
      name: "refused sounds are not recorded, so the window frees as soon as the old ones age out",
      steps: [
        ...[0, 0, 0, 0, 0, 0].map((t): Step => [t, false, true]),
        [500, false, false],
        [900, false, false],
        [1001, false, true],
        [1002, false, true],
      ],
    },
  ];
  it.each(cases)("$name", ({ steps }) => {
    const limiter = createSoundRateLimiter();
    expect(steps.map(([at, forced]) => limiter.allow(at, forced))).toEqual(steps.map(([, , allowed]) => allowed));
  });
});
