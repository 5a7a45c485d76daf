import { describe, expect, it } from "vitest";
import { blendSettled, idleMotion, jointChannels, poseNames, poseTable, startBlend, stepBlend, type Channels } from "./poses";

const zero = (): Channels => Object.fromEntries(jointChannels.map((c) => [c, 0])) as Channels;

describe("pose blending", () => {
  it("starts a figure directly in its first pose, with only that pose's idle motion", () => {
    const blend = startBlend("sitting-typing");
    const out = stepBlend(blend, "sitting-typing", 1 / 60, 0);
    const expected = { ...poseTable["sitting-typing"] };
    idleMotion("sitting-typing", 0, 1, expected);
    for (const channel of jointChannels) expect(out[channel]).toBeCloseTo(expected[channel], 12);
  });

  it("moves root and shins from standing to sitting along one exponential curve, about half-way after 0.1 s", () => {
    const blend = startBlend("standing");
    for (let i = 0; i < 10; i++) stepBlend(blend, "sitting", 0.01, 0);
    const progress = (value: number, from: number, to: number) => (value - from) / (to - from);
    const root = progress(blend.base.rootY, 0.34, 0.46);
    const shin = progress(blend.base.shin, 0.21, 0.52);
    expect(root).toBeCloseTo(1 - Math.exp(-0.7), 10);
    expect(shin).toBeCloseTo(root, 10);
    expect(blend.weights.sitting).toBeCloseTo(root, 10);
  });

  it("counts a blend as settled only once every channel and idle weight has arrived, which takes about a second from sitting to walking", () => {
    const blend = startBlend("sitting");
    expect(blendSettled(blend, "sitting")).toBe(true);
    expect(blendSettled(blend, "walking")).toBe(false);
    let seconds = 0;
    while (!blendSettled(blend, "walking") && seconds < 5) {
      stepBlend(blend, "walking", 1 / 60, seconds);
      seconds += 1 / 60;
    }
    // The hips swing down by π/2: ln(π/2 / 0.001) / 7 ≈ 1.05 s, longer than the idle weights take (ln 1000 / 7 ≈ 0.99 s).
    expect(seconds).toBeGreaterThan(1.04);
    expect(seconds).toBeLessThan(1.1);
    // Standing and walking differ little in their channels: there the idle weights decide.
    const start = startBlend("standing");
    let walked = 0;
    while (!blendSettled(start, "walking") && walked < 5) {
      stepBlend(start, "walking", 1 / 60, walked);
      walked += 1 / 60;
    }
    expect(walked).toBeGreaterThan(0.98);
    // A figure moved back to sitting before it arrived is not settled there either.
    stepBlend(start, "sitting", 0.1, walked);
    expect(blendSettled(start, "sitting")).toBe(false);
    expect(blendSettled(start, "walking")).toBe(false);
  });

  it("blends a frame step of 0.5 s as if it were 0.1 s", () => {
    const long = startBlend("standing");
    const capped = startBlend("standing");
    stepBlend(long, "sleeping", 0.5, 3);
    stepBlend(capped, "sleeping", 0.1, 3);
    expect(long.base).toEqual(capped.base);
    expect(long.weights).toEqual(capped.weights);
  });

  it("adds no idle motion for a pose whose weight has fallen below 0.001", () => {
    const blend = startBlend("walking");
    for (let i = 0; i < 200; i++) stepBlend(blend, "standing", 0.1, i);
    expect(blend.weights.walking).toBeLessThan(0.001);
    const t = 1.234;
    const out = stepBlend(blend, "standing", 0, t);
    const expected = { ...blend.base };
    idleMotion("standing", t, blend.weights.standing, expected);
    expect(out).toEqual(expected);
  });

  it("moves two figures in the same pose out of step when their motion times differ", () => {
    const a = stepBlend(startBlend("sitting-typing"), "sitting-typing", 0.016, 10);
    const b = stepBlend(startBlend("sitting-typing"), "sitting-typing", 0.016, 10 + 37.5);
    expect(a.lElX).not.toBeCloseTo(b.lElX, 3);
  });
});

describe("idle motion", () => {
  it.each(poseNames.map((pose) => [pose]))("%s adds nothing at weight 0", (pose) => {
    const out = zero();
    idleMotion(pose, 2.5, 0, out);
    for (const channel of jointChannels) expect(out[channel]).toBeCloseTo(0, 15);
  });

  it("bends each knee only in its half of the walking cycle", () => {
    for (let t = 0; t < 1; t += 0.05) {
      const out = zero();
      idleMotion("walking", t, 1, out);
      expect(Math.min(out.lKneeX, out.rKneeX)).toBe(0);
      expect(out.spineX).toBeCloseTo(0.04, 12);
    }
  });

  it("types with the forearms in near counter-phase at 15 rad/s", () => {
    const out = zero();
    const t = Math.PI / 30; // sin(15t) = 1
    idleMotion("sitting-typing", t, 1, out);
    expect(out.lElX).toBeCloseTo(0.09, 10);
    expect(out.rElX).toBeCloseTo(0.09 * Math.sin(Math.PI / 2 + 0.85 * Math.PI), 10);
  });
});
