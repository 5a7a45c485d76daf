import type { Pose } from "../avatar/poses";
import type { PlanPoint } from "../palette";
import { CoffeeClaims } from "./coffeeClaims";
import {
  isDeskKind,
  motion,
  pathBetweenSpots,
  pathFromPoint,
  samePlace,
  spotFacing,
  spotPosition,
  standStates,
  stateToPose,
  turnToward,
  type Spot,
} from "./spots";

/** What the actor is told by its agent and the store. */
export interface ActorInputs {
  state: string;
  status: string;
  deskIndex: number;
  /** The desk of a colleague to visit after a handoff, or null. */
  visitDesk: number | null;
  /** The agent has just come out of the elevator onto this floor. */
  arriving: boolean;
}

export interface Timers {
  set(callback: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

export interface ActorCallbacks {
  /** Parked for the first time after arriving: the store's `arriving` entry can go. */
  arrived(): void;
  /** Stayed long enough at a colleague's desk: the store's `visiting` entry can go. */
  visitOver(): void;
}

export type CoffeePhase = "none" | "going" | "there" | "back";

/**
 * How the actor's own motion wants frames (see restingPace): not at all when
 * parked and turned to its spot's facing; now and then on a trip of its own
 * accord (to the coffee table and back), which is part of a building at rest;
 * at once on a trip that something that happened sent it on.
 */
export type ActorPace = "still" | "strolling" | "lively";

/** A parked actor this close to its spot's facing, in radians, has stopped turning. */
const turnedWithin = 0.01;

export const browserTimers: Timers = {
  set: (callback, ms) => setTimeout(callback, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/**
 * The walking, parking and coffee-trip logic of one agent on its storey.
 * Its owner feeds it the agent's inputs when they change and calls `step`
 * every frame; it never draws anything and never touches the store itself.
 */
export class ActorMotion {
  x: number;
  z: number;
  heading = 0;
  path: PlanPoint[] = [];
  pending: Spot | null = null;
  last: Spot | null;
  mode: "moving" | Spot;
  coffee: CoffeePhase = "none";

  private inputs: ActorInputs;
  private idleTimer: unknown = null;
  private idleTimerKey = "";
  private stayTimer: unknown = null;
  private visitTimer: unknown = null;
  private disposed = false;
  /** The place around the coffee table this actor holds while it wants to be there. */
  private coffeePlace: number | null = null;
  /** The trip under way (or the last one) is one of the actor's own accord. */
  private tripOnOwn = false;

  constructor(
    inputs: ActorInputs,
    private readonly timers: Timers,
    private readonly callbacks: ActorCallbacks,
    /** Shared by the actors of one storey. */
    private readonly coffeeClaims: CoffeeClaims = new CoffeeClaims(),
  ) {
    this.inputs = { ...inputs };
    const start: Spot = inputs.arriving ? { kind: "elevator" } : { kind: "seat", desk: inputs.deskIndex };
    const position = spotPosition(start);
    this.x = position.x;
    this.z = position.z;
    this.last = start;
    this.mode = start;
    this.syncCoffeeTimers();
  }

  get isIdle(): boolean {
    return this.inputs.state === "idle" && this.inputs.status === "active";
  }

  update(inputs: ActorInputs): void {
    this.inputs = { ...inputs };
    this.syncCoffeeTimers();
  }

  /** The spot the actor should be heading for now. */
  desiredSpot(): Spot {
    const { state, visitDesk, deskIndex } = this.inputs;
    if (standStates.has(state)) return { kind: "stand", desk: deskIndex };
    if (visitDesk !== null) return { kind: "visit", desk: visitDesk };
    if (this.wantsCoffee) return { kind: "coffee", place: this.coffeePlace ?? 0 };
    return { kind: "seat", desk: deskIndex };
  }

  private get wantsCoffee(): boolean {
    return this.isIdle && (this.coffee === "going" || this.coffee === "there");
  }

  /** A trip to `spot` that nothing but the actor's idleness asks for: to the coffee table, or back to its chair after it. */
  private onOwnAccord(spot: Spot): boolean {
    return spot.kind === "coffee" || (spot.kind === "seat" && this.coffee === "back" && this.isIdle);
  }

  /** Takes a free place at the coffee table while coffee is wanted and gives it up as soon as it is not. */
  private holdCoffeePlace(): void {
    if (this.wantsCoffee && !this.disposed) {
      if (this.coffeePlace === null) this.coffeePlace = this.coffeeClaims.claim(this);
    } else if (this.coffeePlace !== null) {
      this.coffeeClaims.release(this);
      this.coffeePlace = null;
    }
  }

  /**
   * Moves the actor on by one drawn frame. A frame longer than the largest
   * step is walked in several steps, so that a slow frame rate never slows
   * the walk down; a gap of more than a few seconds (a hidden window) is not
   * made up beyond that.
   */
  step(frameStep: number): void {
    let left = Number.isFinite(frameStep) ? Math.min(Math.max(frameStep, 0), motion.longestCatchUp) : 0;
    do {
      const dt = Math.min(left, motion.largestStep);
      this.advance(dt);
      left -= dt;
    } while (left > 1e-9 && !this.disposed);
  }

  private advance(dt: number): void {
    if (this.disposed) return;
    this.holdCoffeePlace();
    const desired = this.desiredSpot();

    if (this.path.length > 1 && this.pending && !samePlace(this.pending, desired)) {
      this.path = [this.path[0]];
      this.pending = null;
      this.last = null;
      this.tripOnOwn = this.onOwnAccord(desired);
    }

    if (this.path.length === 0 && (!this.last || !samePlace(this.last, desired))) {
      const route = this.last ? pathBetweenSpots(this.last, desired) : pathFromPoint({ x: this.x, z: this.z }, desired);
      this.path = route.slice(1);
      this.pending = desired;
      this.tripOnOwn = this.onOwnAccord(desired);
      this.setMoving();
    }

    const next = this.path[0];
    if (next) {
      const dx = next.x - this.x;
      const dz = next.z - this.z;
      const distance = Math.hypot(dx, dz);
      const stride = motion.walkingSpeed * dt;
      if (distance <= stride) {
        this.x = next.x;
        this.z = next.z;
        this.path.shift();
        if (this.path.length === 0 && this.pending) this.park(this.pending);
      } else {
        this.x += (dx / distance) * stride;
        this.z += (dz / distance) * stride;
      }
      if (distance > 0.001) this.heading = turnToward(this.heading, Math.atan2(dx, dz), motion.turnWhileWalking * dt);
    } else if (this.last) {
      this.heading = turnToward(this.heading, spotFacing(this.last), motion.turnWhileParked * dt);
    }
  }

  /** The figure's pose: walking while moving, the state's seated pose in its chair, standing anywhere else. */
  pose(): Pose {
    if (this.mode === "moving") return "walking";
    return this.mode.kind === "seat" ? stateToPose(this.inputs.state) : "standing";
  }

  pace(): ActorPace {
    const turning = this.mode !== "moving" && Math.abs(turnToward(this.heading, spotFacing(this.mode), 1) - this.heading) > turnedWithin;
    if (this.mode !== "moving" && !turning) return "still";
    return this.tripOnOwn ? "strolling" : "lively";
  }

  /** Parked in a chair: labels and badges sit lower. */
  seated(): boolean {
    return this.mode !== "moving" && this.mode.kind === "seat";
  }

  dispose(): void {
    this.disposed = true;
    this.holdCoffeePlace();
    for (const handle of [this.idleTimer, this.stayTimer, this.visitTimer]) if (handle !== null) this.timers.clear(handle);
    this.idleTimer = this.stayTimer = this.visitTimer = null;
  }

  private setMoving(): void {
    if (this.mode !== "moving" && this.visitTimer !== null) {
      this.timers.clear(this.visitTimer);
      this.visitTimer = null;
    }
    this.mode = "moving";
  }

  private park(spot: Spot): void {
    this.last = spot;
    this.pending = null;
    this.mode = spot;
    this.setCoffee(spot.kind === "coffee" ? "there" : "none");
    if (spot.kind === "visit" && isDeskKind(spot)) {
      this.visitTimer = this.timers.set(() => {
        this.visitTimer = null;
        if (!this.disposed) this.callbacks.visitOver();
      }, motion.visitStayMs);
    }
    if (this.inputs.arriving) {
      this.inputs.arriving = false;
      this.callbacks.arrived();
    }
  }

  private setCoffee(phase: CoffeePhase): void {
    if (phase === this.coffee) return;
    const wasThere = this.coffee === "there";
    this.coffee = phase;
    if (wasThere && this.stayTimer !== null) {
      this.timers.clear(this.stayTimer);
      this.stayTimer = null;
    }
    if (phase === "there") {
      this.stayTimer = this.timers.set(() => {
        this.stayTimer = null;
        if (!this.disposed) this.setCoffee("back");
      }, motion.coffeeStayMs);
    }
    this.syncCoffeeTimers();
  }

  /** The 20 s idleness timer runs while the agent is idle and no trip is on; any change of either restarts it. */
  private syncCoffeeTimers(): void {
    const key = `${this.isIdle}|${this.coffee}`;
    if (key === this.idleTimerKey) return;
    this.idleTimerKey = key;
    if (this.idleTimer !== null) {
      this.timers.clear(this.idleTimer);
      this.idleTimer = null;
    }
    if (this.isIdle && this.coffee === "none" && !this.disposed) {
      this.idleTimer = this.timers.set(() => {
        this.idleTimer = null;
        if (!this.disposed) this.setCoffee("going");
      }, motion.coffeeAfterIdleMs);
    }
  }
}
