import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deskSpots } from "../palette";
import { ActorMotion, browserTimers, type ActorInputs } from "./actorMotion";
import { CoffeeClaims } from "./coffeeClaims";
import { aisleZ, pathBetweenSpots, pathFromPoint, visitorSpot } from "./spots";

const frame = 1 / 60;

function makeActor(inputs: Partial<ActorInputs> = {}) {
  const calls = { arrived: 0, visitOver: 0 };
  const current: ActorInputs = { state: "idle", status: "active", deskIndex: 4, visitDesk: null, arriving: false, ...inputs };
  const actor = new ActorMotion(current, browserTimers, {
    arrived: () => (calls.arrived += 1),
    visitOver: () => (calls.visitOver += 1),
  });
  const trail: { x: number; z: number; t: number }[] = [];
  let t = 0;
  const run = (seconds: number) => {
    const frames = Math.round(seconds / frame);
    for (let i = 0; i < frames; i++) {
      vi.advanceTimersByTime(1000 / 60);
      actor.step(frame);
      t += frame;
      trail.push({ x: actor.x, z: actor.z, t });
    }
  };
  const set = (changes: Partial<ActorInputs>) => {
    Object.assign(current, changes);
    actor.update(current);
  };
  return { actor, calls, trail, run, set };
}

/** True when every point lies on the aisle, on a desk's lane or row stretch, or on the coffee or elevator approach. */
function onWalkways(points: { x: number; z: number }[]): boolean {
  const near = (a: number, b: number) => Math.abs(a - b) < 1e-6;
  return points.every(
    ({ x, z }) =>
      near(z, aisleZ) ||
      deskSpots.some((d) => (near(x, d.x + 1.2) && z >= Math.min(d.z, aisleZ) - 1e-6 && z <= Math.max(d.z, aisleZ) + 1e-6) || (near(z, d.z) && x >= d.x - 1e-6 && x <= d.x + 1.2 + 1e-6)) ||
      (near(x, 4.4) && z <= aisleZ && z >= -1.75 - 1e-6) ||
      (near(x, -5.1) && z <= aisleZ && z >= -2 - 1e-6),
  );
}

function expectAt(actor: ActorMotion, x: number, z: number) {
  expect(actor.x).toBeCloseTo(x, 9);
  expect(actor.z).toBeCloseTo(z, 9);
}

function closePoints(points: { x: number; z: number }[]) {
  return points.map(({ x, z }) => ({ x: Math.round(x * 1e9) / 1e9, z: Math.round(z * 1e9) / 1e9 }));
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("paths", () => {
  it("goes from the chair of desk 4 to the coffee point along its lane and the aisle", () => {
    const path = pathBetweenSpots({ kind: "seat", desk: 4 }, { kind: "coffee" });
    expect(path).toEqual([
      { x: -1.2, z: 0.6 },
      { x: 0, z: 0.6 },
      { x: 0, z: -0.65 },
      { x: 4.4, z: -0.65 },
      { x: 4.4, z: -1.75 },
    ]);
  });

  it("steps straight between two spots of one desk, and stays put for the same place", () => {
    expect(closePoints(pathBetweenSpots({ kind: "seat", desk: 1 }, { kind: "stand", desk: 1 }))).toEqual([
      { x: -1.2, z: -2.4 },
      { x: -0.4, z: -2.3 },
    ]);
    expect(pathBetweenSpots({ kind: "coffee" }, { kind: "coffee" })).toEqual([{ x: 4.4, z: -1.75 }]);
  });

  it("drops to the aisle from a free point unless already on it", () => {
    expect(pathFromPoint({ x: 2, z: 1 }, { kind: "elevator" })).toEqual([
      { x: 2, z: 1 },
      { x: 2, z: aisleZ },
      { x: -5.1, z: aisleZ },
      { x: -5.1, z: -2 },
    ]);
    expect(pathFromPoint({ x: 2, z: aisleZ }, { kind: "elevator" })[1]).toEqual({ x: -5.1, z: aisleZ });
  });

  it("places the seventh visitor 0.35 nearer both walls than the first", () => {
    expect(closePoints([visitorSpot(6)])).toEqual([{ x: 2.95, z: 2.35 }]);
    expect(visitorSpot(5)).toEqual({ x: 5.3, z: 0.6 });
  });
});

describe("an agent at its desk", () => {
  it("steps straight to its stand spot when it waits for approval, turns to π/4 and stands; back at work it types", () => {
    const { actor, run, set, trail } = makeActor({ state: "working", deskIndex: 1 });
    run(0.5);
    expect(actor.pose()).toBe("sitting-typing");
    expect(actor.seated()).toBe(true);
    set({ state: "waiting-approval" });
    run(0.3);
    expect(actor.pose()).toBe("walking");
    run(2);
    expectAt(actor, -0.4, -2.3);
    expect(actor.pose()).toBe("standing");
    expect(actor.heading).toBeCloseTo(Math.PI / 4, 2);
    // A direct step: never nearer the aisle than the two spots.
    expect(trail.every((p) => p.z <= -2.3 + 1e-9)).toBe(true);
    set({ state: "working" });
    run(2);
    expectAt(actor, -1.2, -2.4);
    expect(actor.pose()).toBe("sitting-typing");
    expect(actor.heading).toBeCloseTo(0, 2);
  });

  it("takes a coffee after 20 s of idleness, along the aisle and lanes only, stays 5 s and comes back", () => {
    const { actor, run, trail } = makeActor({ deskIndex: 4 });
    run(19.9);
    expectAt(actor, -1.2, 0.6);
    run(0.2);
    expect(actor.coffee).toBe("going");
    run(6.2);
    expectAt(actor, 4.4, -1.75);
    expect(actor.coffee).toBe("there");
    expect(actor.pose()).toBe("standing");
    // 7.95 units at 1.3 units per second.
    const left = trail.find((p) => p.x !== -1.2 || p.z !== 0.6)!;
    const arrival = trail.find((p) => p.x === 4.4 && p.z === -1.75)!;
    expect(arrival.t - left.t + frame).toBeCloseTo(7.95 / 1.3, 1);
    run(4.5);
    expect(actor.coffee).toBe("there");
    run(0.6);
    expect(actor.coffee).toBe("back");
    run(7);
    expectAt(actor, -1.2, 0.6);
    expect(actor.coffee).toBe("none");
    expect(onWalkways(trail)).toBe(true);
    // The next trip needs another 20 s in the chair.
    run(18);
    expect(actor.coffee).toBe("none");
    run(3);
    expect(actor.coffee).toBe("going");
  });

  it("gathers idle agents of one storey round the coffee table, each at a place of its own, and hands a freed place on", () => {
    const claims = new CoffeeClaims();
    const table = { x: 4.4, z: -2.6 };
    const idle = (deskIndex: number): ActorInputs => ({ state: "idle", status: "active", deskIndex, visitDesk: null, arriving: false });
    const callbacks = { arrived: () => {}, visitOver: () => {} };
    const actors = [0, 1, 2, 3, 4, 5].map((desk) => new ActorMotion(idle(desk), browserTimers, callbacks, claims));
    let nearestToTable = Infinity;
    let mostAtOnce = 0;
    const crowded: string[] = [];
    const run = (seconds: number) => {
      for (let i = 0; i < Math.round(seconds / frame); i++) {
        vi.advanceTimersByTime(1000 / 60);
        for (const actor of actors) {
          actor.step(frame);
          nearestToTable = Math.min(nearestToTable, Math.hypot(actor.x - table.x, actor.z - table.z));
        }
        const parked = actors.filter((actor) => actor.mode !== "moving" && actor.mode.kind === "coffee");
        mostAtOnce = Math.max(mostAtOnce, parked.length);
        for (const [n, a] of parked.entries()) {
          expect(Math.hypot(a.x - table.x, a.z - table.z)).toBeCloseTo(0.85, 6);
          for (const b of parked.slice(n + 1)) if (Math.hypot(a.x - b.x, a.z - b.z) < 0.8) crowded.push(`${a.x},${a.z}`);
        }
      }
    };
    // Desk 5 works; the others go for coffee together, the farthest arriving last.
    actors[5].update({ ...idle(5), state: "working" });
    run(29.5);
    const parked = actors.filter((actor) => actor.mode !== "moving" && actor.mode.kind === "coffee");
    expect(parked.length).toBeGreaterThanOrEqual(3);
    // Each faces the table.
    for (const actor of parked) {
      const towards = Math.atan2(table.x - actor.x, table.z - actor.z);
      expect(Math.cos(actor.heading - towards)).toBeGreaterThan(0.99);
    }
    // Desk 5 turns idle now; 20 s later the others have left and it takes the freed place in front.
    actors[5].update(idle(5));
    run(26);
    expect(actors[5].mode).toMatchObject({ kind: "coffee" });
    expectAt(actors[5], 4.4, -1.75);
    run(15);
    expect(mostAtOnce).toBeGreaterThanOrEqual(4);
    expect(crowded).toEqual([]);
    // Nobody walked through the table (radius 0.45) or brushed it.
    expect(nearestToTable).toBeGreaterThan(0.75);
    for (const actor of actors) actor.dispose();
  });

  it("walks at its own speed at any frame rate: a long frame is walked in several steps", () => {
    // From the chair of desk 4 to the coffee point: 7.95 units, about 6.1 s at 1.3 units per second.
    const arrival = (fps: number) => {
      const actor = new ActorMotion({ state: "idle", status: "active", deskIndex: 4, visitDesk: null, arriving: false }, browserTimers, { arrived: () => {}, visitOver: () => {} });
      vi.advanceTimersByTime(20_000);
      const trail: { x: number; z: number }[] = [];
      let t = 0;
      while (actor.coffee !== "there" && t < 30) {
        vi.advanceTimersByTime(1000 / fps);
        actor.step(1 / fps);
        t += 1 / fps;
        trail.push({ x: actor.x, z: actor.z });
      }
      actor.dispose();
      return { t, trail };
    };
    const smooth = arrival(60);
    expect(smooth.t).toBeCloseTo(7.95 / 1.3, 1);
    for (const fps of [8, 4, 1.5]) {
      const slow = arrival(fps);
      // Arrives on the first frame after the smooth run did, never later.
      expect(slow.t).toBeGreaterThanOrEqual(smooth.t - 1e-9);
      expect(slow.t).toBeLessThan(smooth.t + 1 / fps + 1e-9);
      expect(onWalkways(slow.trail)).toBe(true);
    }
    // A hidden window's gap of a minute is made up for 5 s only: 6.5 units out of the elevator, up to the foot of desk 4's lane.
    const actor = new ActorMotion({ state: "idle", status: "active", deskIndex: 4, visitDesk: null, arriving: true }, browserTimers, { arrived: () => {}, visitOver: () => {} });
    actor.step(60);
    expect(actor.mode).toBe("moving");
    expect(Math.hypot(actor.x, actor.z + 0.6)).toBeLessThan(0.1);
    actor.step(Number.NaN);
    expect(Number.isFinite(actor.x) && Number.isFinite(actor.z)).toBe(true);
    actor.dispose();
  });

  it("does not go for coffee while working or paused", () => {
    const { actor, run, set } = makeActor({ state: "working" });
    run(25);
    expect(actor.coffee).toBe("none");
    set({ state: "paused", status: "paused" });
    run(25);
    expect(actor.coffee).toBe("none");
    expect(actor.pose()).toBe("sleeping");
  });

  it("turns back at the end of its current leg when it gets work on the way to the coffee point", () => {
    const { actor, run, set, trail } = makeActor({ deskIndex: 4 });
    run(20.5);
    expect(actor.coffee).toBe("going");
    set({ state: "working" });
    run(10);
    expectAt(actor, -1.2, 0.6);
    expect(actor.pose()).toBe("sitting-typing");
    // It finished the leg it was on (up its lane) and never reached the coffee aisle stretch.
    expect(trail.some((p) => p.x > 0.001)).toBe(false);
    expect(onWalkways(trail)).toBe(true);
  });

  it("reaches the coffee point first when only its last leg was left, then walks back", () => {
    const { actor, run, set } = makeActor({ deskIndex: 4 });
    run(20);
    run(5.4); // on the last leg, from the aisle towards the coffee spot
    expect(actor.path).toHaveLength(1);
    set({ state: "working" });
    run(1);
    expect(actor.coffee).toBe("there");
    run(8);
    expectAt(actor, -1.2, 0.6);
    expect(actor.coffee).toBe("none");
  });

  it("visits a colleague's desk after a handoff, stays 3 s, then clears the visit", () => {
    const { actor, run, set, calls } = makeActor({ state: "working", deskIndex: 0 });
    set({ visitDesk: 5 });
    run(10);
    expectAt(actor, 2, 1.05);
    expect(actor.heading).toBeCloseTo(Math.atan2(-0.8, -0.45), 2);
    expect(calls.visitOver).toBe(0);
    run(3);
    expect(calls.visitOver).toBe(1);
    set({ visitDesk: null });
    run(10);
    expectAt(actor, -3.6, -2.4);
  });

  it("lets a visit wait while the agent must stand at its own desk, and cancels the visit timer when it leaves early", () => {
    const { actor, run, set, calls } = makeActor({ state: "error", deskIndex: 0 });
    set({ visitDesk: 2 });
    run(5);
    expectAt(actor, -2.8, -2.3);
    set({ state: "working" });
    run(7.5);
    expect(actor.mode).toMatchObject({ kind: "visit", desk: 2 });
    run(1);
    set({ state: "waiting-approval" });
    run(8);
    expect(calls.visitOver).toBe(0);
    expect(actor.mode).toMatchObject({ kind: "stand", desk: 0 });
  });
});

describe("an agent that has just moved to this floor", () => {
  it("starts at the elevator exit, walks the aisle and its lane into its chair, and only then reports its arrival", () => {
    const { actor, run, calls, trail } = makeActor({ arriving: true, deskIndex: 2 });
    expectAt(actor, -5.1, -2);
    run(1);
    expect(calls.arrived).toBe(0);
    run(14);
    expectAt(actor, 1.2, -2.4);
    expect(calls.arrived).toBe(1);
    expect(actor.pose()).toBe("sitting");
    expect(onWalkways(trail)).toBe(true);
    const arrivedAt = trail.findIndex((p) => p.x === 1.2 && p.z === -2.4);
    expect(trail.slice(0, arrivedAt).some((p) => p.z === -2 && p.x === -5.1)).toBe(false);
  });

  it("stops every timer when removed", () => {
    const { actor, run } = makeActor({ visitDesk: 1 });
    run(1);
    actor.dispose();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("how an actor's own motion wants frames", () => {
  /** Runs the actor and lists the paces it went through, each once per stretch. */
  function paceStretches(actor: ActorMotion, run: (seconds: number) => void, seconds: number): string[] {
    const stretches: string[] = [];
    for (let t = 0; t < seconds; t += frame) {
      run(frame);
      if (stretches.at(-1) !== actor.pace()) stretches.push(actor.pace());
    }
    return stretches;
  }

  it("is still in its chair, lively on a step something that happened sets off until it has turned, and still again", () => {
    const { actor, run, set } = makeActor({ state: "working", deskIndex: 1 });
    expect(paceStretches(actor, run, 1)).toEqual(["still"]);
    // Still only once it has turned to face its spot's way, not on arriving.
    const headingWhenStill = () => {
      for (let t = 0; actor.pace() !== "still" && t < 5; t += frame) run(frame);
      return actor.heading;
    };
    set({ state: "waiting-approval" });
    run(frame);
    expect(headingWhenStill()).toBeCloseTo(Math.PI / 4, 1);
    set({ state: "working" });
    expect(paceStretches(actor, run, 3)).toEqual(["lively", "still"]);
    set({ state: "waiting-approval" });
    expect(paceStretches(actor, run, 3)).toEqual(["lively", "still"]);
  });

  it("strolls to the coffee table and back of its own accord, still while it stays there", () => {
    const { actor, run } = makeActor({ deskIndex: 4 });
    expect(paceStretches(actor, run, 19.9)).toEqual(["still"]);
    expect(paceStretches(actor, run, 7)).toEqual(["still", "strolling", "still"]);
    expect(actor.coffee).toBe("there");
    expect(paceStretches(actor, run, 12)).toEqual(["still", "strolling", "still"]);
    expect(actor.coffee).toBe("none");
  });

  it("turns lively when work calls it back from a coffee trip", () => {
    const { actor, run, set } = makeActor({ deskIndex: 4 });
    run(21);
    expect(actor.pace()).toBe("strolling");
    set({ state: "working" });
    expect(paceStretches(actor, run, 10)).toEqual(["lively", "still"]);
    expectAt(actor, -1.2, 0.6);
  });
});
