import { describe, expect, it } from "vitest";
import { drawPace, pacing, waitBeforeDraw, type DrawPace } from "./drawPace";
import { FramePacer, type PacerHost } from "./framePacer";

describe("the pace the 3D view may draw at", () => {
  const cases: [string, Parameters<typeof drawPace>[0], DrawPace][] = [
    ["nothing going on", { hidden: false, dialogOpen: false, typingFocus: false, sinceKeyMs: Infinity }, "full"],
    ["a dialog open", { hidden: false, dialogOpen: true, typingFocus: false, sinceKeyMs: Infinity }, "held"],
    ["a dialog open while typing in it", { hidden: false, dialogOpen: true, typingFocus: true, sinceKeyMs: 5 }, "held"],
    ["the window hidden", { hidden: true, dialogOpen: false, typingFocus: true, sinceKeyMs: Infinity }, "held"],
    ["a field focused", { hidden: false, dialogOpen: false, typingFocus: true, sinceKeyMs: Infinity }, "reduced"],
    ["a key pressed in a field just now, the focus gone since", { hidden: false, dialogOpen: false, typingFocus: false, sinceKeyMs: 300 }, "reduced"],
    ["the last key long ago", { hidden: false, dialogOpen: false, typingFocus: false, sinceKeyMs: pacing.typingLingerMs }, "full"],
  ];
  it.each(cases)("%s", (_, inputs, pace) => expect(drawPace(inputs)).toBe(pace));

  it("spaces reduced frames, more while keys are pressed, and lets a run of keys be painted before the next one, within a bound", () => {
    const { reducedFrameMs: focused, typingFrameMs: typing, keyQuietMs: quiet, typingLingerMs: linger } = pacing;
    const cases: [string, DrawPace, number, number, number | null][] = [
      ["full pace", "full", 0, 0, 0],
      ["held", "held", 1e9, 1e9, null],
      ["focused, a frame just drawn", "reduced", 100, Infinity, focused - 100],
      ["focused, the frame time over", "reduced", focused + 10, Infinity, 0],
      ["typing, a frame drawn a while ago", "reduced", focused + 10, quiet + 10, typing - focused - 10],
      ["typing, the frame time over but a key just now", "reduced", typing + 10, 20, quiet - 20],
      ["typing, keys after the linger count no more", "reduced", focused + 10, linger, 0],
      // A run of keys puts the frame off to twice the frame time at most.
      ["a run of keys", "reduced", 2 * typing - 5, 0, 5],
    ];
    for (const [name, pace, sinceDraw, sinceKey, wait] of cases) expect(waitBeforeDraw(pace, sinceDraw, sinceKey), name).toBe(wait);
  });
});

/** A clock, animation frames and timers that move only when the test says so. */
function fakeHost() {
  let now = 0;
  let next = 1;
  const frames = new Map<number, () => void>();
  const timers = new Map<number, { at: number; run: () => void }>();
  const host: PacerHost = {
    now: () => now,
    requestFrame: (run) => (frames.set(next, run), next++),
    cancelFrame: (handle) => frames.delete(handle),
    setTimer: (run, ms) => (timers.set(next, { at: now + ms, run }), next++),
    clearTimer: (handle) => timers.delete(handle),
  };
  /** Runs time forward in animation frames of 16 ms. */
  const run = (ms: number) => {
    for (const end = now + ms; now < end; ) {
      now += 16;
      for (const [handle, timer] of [...timers]) {
        if (timer.at > now) continue;
        timers.delete(handle);
        timer.run();
      }
      const due = [...frames.values()];
      frames.clear();
      for (const frame of due) frame();
    }
  };
  return { host, run };
}

function pacedView(moving: () => boolean) {
  const { host, run } = fakeHost();
  const state = { pace: "full" as DrawPace, sinceKeyMs: Infinity };
  const drawn: number[] = [];
  const pacer: FramePacer = new FramePacer(
    (now) => {
      drawn.push(now);
      if (moving()) pacer.request();
    },
    () => state,
    host,
  );
  const setPace = (pace: DrawPace, sinceKeyMs = Infinity) => {
    Object.assign(state, { pace, sinceKeyMs });
    pacer.paceChanged();
  };
  return { pacer, run, drawn, setPace };
}

describe("the view drawn on demand", () => {
  it("draws its first frame, then nothing until something asks, then one frame", () => {
    const { pacer, run, drawn } = pacedView(() => false);
    run(500);
    expect(drawn).toHaveLength(1);
    pacer.request();
    pacer.request();
    run(500);
    expect(drawn).toHaveLength(2);
  });

  it("draws every animation frame while something moves, none while held, and goes on when let go", () => {
    const { run, drawn, setPace } = pacedView(() => true);
    run(160);
    expect(drawn).toHaveLength(10);
    setPace("held");
    run(2000);
    expect(drawn).toHaveLength(10);
    setPace("full");
    run(32);
    expect(drawn).toHaveLength(12);
  });

  it("draws at most one frame in each reduced frame time while reduced", () => {
    const { run, drawn, setPace } = pacedView(() => true);
    setPace("reduced");
    run(1000);
    const gaps = drawn.slice(1).map((at, i) => at - drawn[i]!);
    expect(gaps.length).toBeGreaterThanOrEqual(3);
    expect(Math.min(...gaps)).toBeGreaterThanOrEqual(pacing.reducedFrameMs);
  });

  it("keeps a request made while held and draws it once let go", () => {
    const { pacer, run, drawn, setPace } = pacedView(() => false);
    run(32);
    setPace("held");
    pacer.request();
    run(1000);
    expect(drawn).toHaveLength(1);
    setPace("full");
    run(16);
    expect(drawn).toHaveLength(2);
  });

  it("draws the first frame and a cleared canvas even while held, and nothing else", () => {
    const { pacer, run, drawn, setPace } = pacedView(() => true);
    setPace("held");
    run(500);
    expect(drawn).toHaveLength(1);
    pacer.requestRedraw();
    run(500);
    expect(drawn).toHaveLength(2);
  });

  it("draws nothing more once disposed", () => {
    const { pacer, run, drawn } = pacedView(() => true);
    run(32);
    pacer.dispose();
    pacer.request();
    run(500);
    expect(drawn).toHaveLength(2);
  });
});
