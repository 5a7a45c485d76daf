/**
 * How soon the 3D view draws again for what moves in it. Showing a frame is
 * dear where the GL is drawn by the processor (the page's whole picture is
 * drawn and painted again, whatever changed in it), so a building at rest —
 * no event, no input, the camera still — draws only as often as what moves
 * in it can be seen to move: a figure's idle motion (breathing, typing arms)
 * moves a pixel or less in the cut view and is drawn once a second there,
 * eight times a second up close; a figure's walk of its own (to the coffee
 * table and back) moves it by about a dozen pixels between two frames, five
 * times a second in the cut view and ten up close. Whatever the user does
 * brings every animation frame back at once, as does whatever an event
 * changes or sets moving (see ActorMotion.pace).
 */
export const restingPace = {
  /** The least time between two frames while a figure walks or changes its pose of its own accord, seen up close… */
  strollNearFrameMs: 100,
  /** …and in the cut view, where a walk covers half as many pixels a second. */
  strollFarFrameMs: 200,
  /** …while only idle motion moves, with figures drawn at full detail (seen up close)… */
  idleNearFrameMs: 125,
  /** …and with figures drawn in their coarse cut (the cut view), where idle motion moves a pixel or less. */
  idleFarFrameMs: 1000,
  /** After the user's last action (a pointer, the wheel, a key outside a field) every frame is drawn for this long. */
  actionLingerMs: 2000,
} as const;

/** What a frame is wanted for: how soon after the one before it may come, and whether more than idle motion moves. */
export interface FrameDemand {
  gapMs: number;
  /**
   * Something moves beyond idle motion (a walk, a glide, a fade, a change of
   * the building): the shadows are drawn again, and after a stretch of rest
   * its motion counts from when it was asked for, not from the last frame.
   */
  moving: boolean;
}

/** Something changed or moves at once: every animation frame. */
export const lively: FrameDemand = Object.freeze({ gapMs: 0, moving: true });

const strollNear: FrameDemand = Object.freeze({ gapMs: restingPace.strollNearFrameMs, moving: true });
const strollFar: FrameDemand = Object.freeze({ gapMs: restingPace.strollFarFrameMs, moving: true });
const idleNear: FrameDemand = Object.freeze({ gapMs: restingPace.idleNearFrameMs, moving: false });
const idleFar: FrameDemand = Object.freeze({ gapMs: restingPace.idleFarFrameMs, moving: false });

/** A figure's idle motion only, seen up close ("full" detail) or from afar ("coarse"). */
export function idleMotionDemand(detail: "coarse" | "full"): FrameDemand {
  return detail === "coarse" ? idleFar : idleNear;
}

/** A figure walking, turning or changing its pose of its own accord, seen up close ("full" detail) or from afar ("coarse"). */
export function strollingDemand(detail: "coarse" | "full"): FrameDemand {
  return detail === "coarse" ? strollFar : strollNear;
}

/** What two wants of a frame ask together: the sooner frame, moving when either moves. */
export function mergeDemands(a: FrameDemand, b: FrameDemand): FrameDemand {
  if (a.gapMs <= b.gapMs && (a.moving || !b.moving)) return a;
  if (b.gapMs <= a.gapMs && (b.moving || !a.moving)) return b;
  return { gapMs: Math.min(a.gapMs, b.gapMs), moving: true };
}

/**
 * How long from now the wanted frame must wait for the building's rest, in
 * ms: none while the user acts (the last action less than `actionLingerMs`
 * ago), else what is left of the demand's gap since the last frame drawn.
 */
export function restingWait(demand: FrameDemand, sinceDrawMs: number, sinceActionMs: number): number {
  if (sinceActionMs < restingPace.actionLingerMs) return 0;
  return Math.max(0, demand.gapMs - sinceDrawMs);
}
