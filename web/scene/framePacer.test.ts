import { describe, expect, it } from "vitest";
import { drawPace, pacing, waitBeforeDraw, type DrawPace } from "./drawPace";
import { FramePacer, type PacedFrame, type PacerHost } from "./framePacer";
import { idleMotionDemand, lively, restingPace, restingWait, strollingDemand, type FrameDemand } from "./restingPace";

const strolling = strollingDemand("full");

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

describe("how long a building at rest waits before its next frame", () => {
  const idleFar = idleMotionDemand("coarse");
  const idleNear = idleMotionDemand("full");
  const { idleFarFrameMs: far, idleNearFrameMs: near, strollNearFrameMs: strollNear, strollFarFrameMs: strollFar, actionLingerMs: linger } = restingPace;
  const cases: [string, FrameDemand, number, number, number][] = [
    ["idle motion from afar, a frame just drawn", idleFar, 50, Infinity, far - 50],
    ["idle motion up close, a frame just drawn", idleNear, 50, Infinity, near - 50],
    ["a walk of a figure's own, up close", strolling, 30, Infinity, strollNear - 30],
    ["a walk of a figure's own, from afar", strollingDemand("coarse"), 30, Infinity, strollFar - 30],
    ["a walk of a figure's own while the user acts", strollingDemand("coarse"), 30, 10, 0],
    ["something lively", lively, 0, Infinity, 0],
    ["idle motion, its gap over", idleFar, far + 1, Infinity, 0],
    ["idle motion while the user acts", idleFar, 0, 10, 0],
    ["idle motion once the user's action is over", idleFar, 0, linger, far],
  ];
  it.each(cases)("%s", (_, demand, sinceDraw, sinceAction, wait) => expect(restingWait(demand, sinceDraw, sinceAction)).toBe(wait));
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
  const state = { pace: "full" as DrawPace, sinceKeyMs: Infinity, sinceActionMs: Infinity };
  const drawn: number[] = [];
  const pacer: FramePacer = new FramePacer(
    ({ now }) => {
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

/** A view whose scene asks, from every frame drawn, for the next one with `demand()` (or not at all for null). */
function restingView(demand: () => FrameDemand | null) {
  const { host, run } = fakeHost();
  const state = { pace: "full" as DrawPace, sinceKeyMs: Infinity, actionAt: Number.NEGATIVE_INFINITY };
  const frames: PacedFrame[] = [];
  const pacer: FramePacer = new FramePacer(
    (frame) => {
      frames.push(frame);
      const next = demand();
      if (next) pacer.request(next);
    },
    () => ({ pace: state.pace, sinceKeyMs: state.sinceKeyMs, sinceActionMs: host.now() - state.actionAt }),
    host,
  );
  const act = () => {
    state.actionAt = host.now();
    pacer.paceChanged();
  };
  const gaps = (from = 1) => frames.slice(from + 1).map((frame, i) => frame.now - frames[from + i]!.now);
  return { pacer, run, frames, gaps, act, state, now: host.now };
}

describe("the view of a building at rest", () => {
  const far = restingPace.idleFarFrameMs;

  it("draws idle motion seldom, a figure's own walk ten times a second, and the soonest that anything asked for", () => {
    let walker = false;
    const { run, gaps, frames } = restingView(() => (walker ? strolling : idleMotionDemand("coarse")));
    run(4 * far);
    // Each frame waits out its gap, then the next animation frame.
    for (const gap of gaps()) expect(gap).toBeGreaterThanOrEqual(restingPace.idleFarFrameMs);
    for (const gap of gaps()) expect(gap).toBeLessThanOrEqual(restingPace.idleFarFrameMs + 32);
    expect(frames.every((frame) => frame.demand.moving === (frame === frames[0]))).toBe(true);

    walker = true;
    const before = frames.length;
    run(1000);
    const walking = gaps(before + 1);
    expect(Math.min(...walking)).toBeGreaterThanOrEqual(restingPace.strollNearFrameMs);
    expect(Math.max(...walking)).toBeLessThanOrEqual(restingPace.strollNearFrameMs + 32);
    expect(frames.at(-1)?.demand.moving).toBe(true);
  });

  it("draws something lively at the next animation frame, also in the middle of a resting wait", () => {
    const { pacer, run, frames, now } = restingView(() => idleMotionDemand("coarse"));
    run(far + far / 2);
    const askedAt = now();
    expect(askedAt - frames.at(-1)!.now).toBeLessThan(far);
    pacer.request(lively);
    run(16);
    expect(frames.at(-1)!.now).toBe(askedAt + 16);
    expect(frames.at(-1)!.demand).toMatchObject({ moving: true });
  });

  it("draws every animation frame from the user's action on, and rests again once the action is over", () => {
    const { run, frames, act, gaps } = restingView(() => idleMotionDemand("coarse"));
    run(500);
    const before = frames.length;
    run(200);
    act();
    run(16);
    expect(frames.length).toBe(before + 1);
    run(restingPace.actionLingerMs);
    expect(Math.max(...gaps(before).slice(0, -2))).toBe(16);
    run(4 * far);
    expect(Math.min(...gaps(frames.length - 3))).toBeGreaterThanOrEqual(far);
  });

  it("gives a motion that begins while nothing moves the time since it was asked for, and one under way the time since the last frame", () => {
    let next: FrameDemand | null = idleMotionDemand("coarse");
    const { pacer, run, frames, state, now } = restingView(() => next);
    run(3 * far);
    expect(frames[0]!.stepMs).toBe(0);
    // Idle motion keeps its pace however seldom it is drawn.
    expect(frames.at(-1)!.stepMs).toBeGreaterThanOrEqual(restingPace.idleFarFrameMs);

    // Idle motion, or a walk, ends and nothing asks for a while. A glide set off long after the last frame begins then: its first step is the time to the next animation frame.
    for (const last of [idleMotionDemand("coarse"), strolling]) {
      next = last;
      run(far + 100);
      next = null;
      run(2 * far);
      const askedAt = now();
      expect(askedAt - frames.at(-1)!.now).toBeGreaterThanOrEqual(far - 32);
      pacer.request(lively);
      next = lively;
      run(48);
      const glide = frames.filter((frame) => frame.now > askedAt);
      expect(glide.map((frame) => frame.stepMs)).toEqual([16, 16, 16]);
    }
    next = lively;

    // Behind a dialog nothing is drawn; the first frame after it catches up the whole pause.
    state.pace = "held";
    pacer.paceChanged();
    run(3000);
    const heldFrom = frames.at(-1)!.now;
    state.pace = "full";
    pacer.paceChanged();
    run(16);
    expect(frames.at(-1)!.stepMs).toBe(frames.at(-1)!.now - heldFrom);
  });

  it("tells each frame where something moved: the storeys its motions named, anywhere for one that named none, nowhere for idle motion", () => {
    const { pacer, run, frames } = restingView(() => null);
    run(32);
    expect(frames[0]!.movedIn).toBe("anywhere");
    const floorA = { name: "floor:a" };
    const floorB = { name: "floor:b" };
    pacer.request(strolling, floorA);
    pacer.request(idleMotionDemand("coarse"), floorB);
    pacer.request(strolling, floorA);
    run(200);
    expect(frames.at(-1)!.movedIn).toEqual(new Set([floorA]));
    pacer.request(strolling, floorA);
    pacer.request(lively);
    run(200);
    expect(frames.at(-1)!.movedIn).toBe("anywhere");
    pacer.request(idleMotionDemand("coarse"), floorB);
    run(far + 100);
    expect(frames.at(-1)!.movedIn).toEqual(new Set());
  });
});
