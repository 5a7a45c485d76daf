import type { AgentState } from "../../core/records";
import type { Pose } from "../avatar/poses";
import { coffeeTableSpot, deskSpots, type PlanPoint } from "../palette";

export type SpotKind = "seat" | "stand" | "visit" | "coffee" | "elevator";
/** A coffee spot names one of the places around the table (0, the one in front, when left out). */
export type Spot = { kind: "seat" | "stand" | "visit"; desk: number } | { kind: "coffee"; place?: number } | { kind: "elevator" };

export const aisleZ = -0.65;
export const laneOffset = 1.2;
export const coffeeSpot: PlanPoint = { x: coffeeTableSpot.x, z: coffeeTableSpot.z + 0.85 };
export const elevatorExit: PlanPoint = { x: -5.1, z: -2 };

interface CoffeePlace {
  at: PlanPoint;
  /** Towards the table. */
  heading: number;
  /** The way in from the aisle, listed from the place outwards; it keeps clear of the table and of the other places. */
  approach: PlanPoint[];
}

/**
 * Places around the coffee table, 0.85 from its centre at every sixth of a
 * turn, in the order they are taken: in front (the coffee spot), the front
 * sides, the back sides, behind. Places off the front come in by a lane of
 * their own, so nobody walks through the table or another's place.
 */
function coffeePlace(turn: number, approach: (at: PlanPoint) => PlanPoint[]): CoffeePlace {
  const at = { x: coffeeTableSpot.x + 0.85 * Math.sin(turn), z: coffeeTableSpot.z + 0.85 * Math.cos(turn) };
  return { at, heading: turn + Math.PI, approach: approach(at) };
}
const sideLane = (side: number) => coffeeTableSpot.x + 1.3 * side;
export const coffeePlaces: readonly CoffeePlace[] = [
  coffeePlace(0, () => [{ x: coffeeTableSpot.x, z: aisleZ }]),
  ...[1, -1].map((side) => coffeePlace((side * Math.PI) / 3, (at) => [{ x: at.x, z: aisleZ }])),
  ...[1, -1].map((side) =>
    coffeePlace((side * 2 * Math.PI) / 3, (at) => [
      { x: sideLane(side), z: at.z },
      { x: sideLane(side), z: aisleZ },
    ]),
  ),
  coffeePlace(Math.PI, (at) => [
    { x: sideLane(1), z: at.z },
    { x: sideLane(1), z: aisleZ },
  ]),
];

function coffeePlaceOf(spot: { place?: number }): CoffeePlace {
  const n = Math.trunc(spot.place ?? 0);
  return coffeePlaces[Number.isFinite(n) && n > 0 ? n % coffeePlaces.length : 0];
}

export const motion = {
  walkingSpeed: 1.3,
  coffeeAfterIdleMs: 20_000,
  coffeeStayMs: 5_000,
  visitStayMs: 3_000,
  toolBadgeMs: 1_500,
  bubbleMs: 3_000,
  largestStep: 0.1,
  /** The longest frame walked in full, in seconds. */
  longestCatchUp: 5,
  turnWhileWalking: 10,
  turnWhileParked: 6,
} as const;

export function isDeskKind(spot: Spot): spot is Extract<Spot, { desk: number }> {
  return spot.kind === "seat" || spot.kind === "stand" || spot.kind === "visit";
}

export function deskSpot(desk: number): PlanPoint {
  const index = ((Math.trunc(desk) % 6) + 6) % 6;
  return deskSpots[Number.isFinite(index) ? index : 0];
}

export function spotPosition(spot: Spot): PlanPoint {
  switch (spot.kind) {
    case "seat":
      return deskSpot(spot.desk);
    case "stand": {
      const d = deskSpot(spot.desk);
      return { x: d.x + 0.8, z: d.z + 0.1 };
    }
    case "visit": {
      const d = deskSpot(spot.desk);
      return { x: d.x + 0.8, z: d.z + 0.45 };
    }
    case "coffee":
      return coffeePlaceOf(spot).at;
    case "elevator":
      return elevatorExit;
  }
}

export function spotFacing(spot: Spot): number {
  switch (spot.kind) {
    case "seat":
      return 0;
    case "stand":
      return Math.PI / 4;
    case "visit":
      return Math.atan2(-0.8, -0.45);
    case "coffee":
      return coffeePlaceOf(spot).heading;
    case "elevator":
      return 0;
  }
}

/** The way from a spot out to the aisle, listed from the spot outwards. */
export function approachWaypoints(spot: Spot): PlanPoint[] {
  switch (spot.kind) {
    case "coffee":
      return coffeePlaceOf(spot).approach.map((point) => ({ ...point }));
    case "elevator":
      return [{ x: -5.1, z: aisleZ }];
    default: {
      const d = deskSpot(spot.desk);
      return [
        { x: d.x + laneOffset, z: d.z },
        { x: d.x + laneOffset, z: aisleZ },
      ];
    }
  }
}

export function samePlace(a: Spot, b: Spot): boolean {
  if (a.kind !== b.kind) return false;
  if (a.kind === "coffee" && b.kind === "coffee") return coffeePlaceOf(a) === coffeePlaceOf(b);
  return isDeskKind(a) && isDeskKind(b) ? a.desk === b.desk : true;
}

/** From a free point: down to the aisle, along it, and in to the spot. The first point is where the walker stands. */
export function pathFromPoint(from: PlanPoint, to: Spot): PlanPoint[] {
  const path: PlanPoint[] = [from];
  if (Math.abs(from.z - aisleZ) >= 0.001) path.push({ x: from.x, z: aisleZ });
  path.push(...approachWaypoints(to).reverse(), spotPosition(to));
  return path;
}

/** From one spot to another; the first point is where the walker stands. */
export function pathBetweenSpots(from: Spot, to: Spot): PlanPoint[] {
  if (samePlace(from, to)) return [spotPosition(to)];
  if (isDeskKind(from) && isDeskKind(to) && from.desk === to.desk) return [spotPosition(from), spotPosition(to)];
  return [spotPosition(from), ...approachWaypoints(from), ...approachWaypoints(to).reverse(), spotPosition(to)];
}

export const standStates: ReadonlySet<string> = new Set(["waiting-approval", "error"]);

const seatedPoses: Readonly<Record<string, Pose>> = {
  idle: "sitting",
  working: "sitting-typing",
  thinking: "sitting-thinking",
  talking: "sitting",
  paused: "sleeping",
  walking: "sitting",
  "waiting-approval": "standing",
  error: "standing",
};

/** The pose of an agent parked in its chair. */
export function stateToPose(state: AgentState | string): Pose {
  return Object.hasOwn(seatedPoses, state) ? seatedPoses[state] : "sitting";
}

/** Turns `heading` towards `target` by the fraction `f` of the shortest difference. */
export function turnToward(current: number, target: number, f: number): number {
  const delta = Math.atan2(Math.sin(target - current), Math.cos(target - current));
  return current + delta * Math.min(1, f);
}

export const visitorSpots: readonly PlanPoint[] = [
  { x: 3.3, z: 2.7 },
  { x: 4.4, z: 2.7 },
  { x: 5.3, z: 1.8 },
  { x: 3.3, z: 1.5 },
  { x: 4.4, z: 1.5 },
  { x: 5.3, z: 0.6 },
];

export function visitorSpot(index: number): PlanPoint {
  const base = visitorSpots[index % 6];
  const shift = -0.35 * Math.floor(index / 6);
  return { x: base.x + shift, z: base.z + shift };
}
