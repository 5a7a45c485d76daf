import { waitBeforeDraw, type DrawPace } from "./drawPace";
import { lively, mergeDemands, restingWait, type FrameDemand } from "./restingPace";

/** The browser's clock and frame and timer callbacks, given from outside so the pacing can be tested on a clock of its own. */
export interface PacerHost {
  now(): number;
  requestFrame(callback: () => void): number;
  cancelFrame(handle: number): void;
  setTimer(callback: () => void, ms: number): number;
  clearTimer(handle: number): void;
}

export const browserPacerHost: PacerHost = {
  now: () => performance.now(),
  requestFrame: (callback) => requestAnimationFrame(callback),
  cancelFrame: (handle) => cancelAnimationFrame(handle),
  setTimer: (callback, ms) => window.setTimeout(callback, ms),
  clearTimer: (handle) => window.clearTimeout(handle),
};

/** Where something moved beyond idle motion since the last frame: the storeys named, or anywhere. */
export type MovedIn = ReadonlySet<object> | "anywhere";

/** A frame to draw: when, for what, the time step its motion takes (ms), and where something moved. */
export interface PacedFrame {
  now: number;
  demand: FrameDemand;
  stepMs: number;
  movedIn: MovedIn;
}

export interface PaceReading {
  pace: DrawPace;
  sinceKeyMs: number;
  /** Time since the user's last action on the page (a pointer, the wheel, a key outside a field), in ms (Infinity when there was none). */
  sinceActionMs: number;
}

/**
 * Draws the 3D view on demand: a frame is drawn in an animation frame only
 * when something asked for one since the last (a moving figure asks again
 * from every frame it is drawn in), and no sooner than the pace allows and
 * what it was asked for needs (see restingPace): the soonest of the requests
 * since the last frame counts. A request while the pace holds the view waits
 * until `paceChanged` lets it go; only a canvas that holds no picture (the
 * first frame, a new size, a new building) is drawn at once whatever the
 * pace, so a dialog never stands over an empty view.
 *
 * A frame's time step is the time since the frame before, so that motion
 * keeps its speed however seldom it is drawn, and catches up after a pause
 * (a held view). But when no motion asked for a frame while the last one was
 * drawn, nothing was under way: a motion asked for since (a glide, a fade, a
 * walk an event sets off) begins when it was asked for, and the step counts
 * from then, not from a frame that may lie a second back.
 */
export class FramePacer {
  private wanted: FrameDemand | null = lively;
  private blank = true;
  private lastDrawAt = Number.NEGATIVE_INFINITY;
  private drawing = false;
  /** A motion asked for a frame while the last one was drawn: it goes on from that frame… */
  private motionGoesOn = false;
  /** …else the first motion asked for since then was asked for at this time. */
  private motionAskedAt: number | null = null;
  private movedIn: Set<object> | "anywhere" = "anywhere";
  private frame: number | null = null;
  private timer: number | null = null;
  private disposed = false;

  constructor(
    private readonly draw: (frame: PacedFrame) => void,
    private readonly readPace: () => PaceReading,
    private readonly host: PacerHost = browserPacerHost,
  ) {
    this.schedule();
  }

  /** Asks for a frame for `demand`; a motion that names its storey has only that storey's shadows drawn again. */
  request(demand: FrameDemand = lively, storey?: object): void {
    if (demand.moving) {
      if (this.drawing) this.motionGoesOn = true;
      else if (!this.motionGoesOn && this.motionAskedAt === null) this.motionAskedAt = this.host.now();
      if (storey === undefined) this.movedIn = "anywhere";
      else if (this.movedIn !== "anywhere") this.movedIn.add(storey);
    }
    const before = this.wanted;
    this.wanted = before ? mergeDemands(before, demand) : demand;
    // A frame waiting for the building's rest comes sooner when something livelier asks.
    if (this.timer !== null && before !== null && this.wanted.gapMs < before.gapMs) this.paceChanged();
    else this.schedule();
  }

  /**
   * The canvas holds no picture of the view (its size changed, which clears
   * it, or the building was replaced): it is drawn again at the next
   * animation frame, whatever the pace.
   */
  requestRedraw(): void {
    this.blank = true;
    this.paceChanged();
  }

  /** The pace may differ now: a frame waiting for the old pace is planned again. */
  paceChanged(): void {
    this.cancel();
    this.schedule();
  }

  dispose(): void {
    this.disposed = true;
    this.cancel();
  }

  private cancel(): void {
    if (this.frame !== null) this.host.cancelFrame(this.frame);
    if (this.timer !== null) this.host.clearTimer(this.timer);
    this.frame = this.timer = null;
  }

  private wait(): number | null {
    if (this.blank) return 0;
    const { pace, sinceKeyMs, sinceActionMs } = this.readPace();
    const sinceDraw = this.host.now() - this.lastDrawAt;
    const byPace = waitBeforeDraw(pace, sinceDraw, sinceKeyMs);
    if (byPace === null) return null;
    return Math.max(byPace, restingWait(this.wanted ?? lively, sinceDraw, sinceActionMs));
  }

  private schedule(): void {
    if (this.disposed || !this.wanted || this.frame !== null || this.timer !== null) return;
    const wait = this.wait();
    if (wait === null) return;
    if (wait > 0) {
      this.timer = this.host.setTimer(() => {
        this.timer = null;
        this.schedule();
      }, wait);
    } else {
      this.frame = this.host.requestFrame(this.onFrame);
    }
  }

  private readonly onFrame = (): void => {
    this.frame = null;
    // The pace may have changed since the frame was asked for.
    if (this.wait() !== 0) {
      this.schedule();
      return;
    }
    const demand = this.wanted ?? lively;
    const now = this.host.now();
    const stepFrom = !this.motionGoesOn && this.motionAskedAt !== null ? this.motionAskedAt : this.lastDrawAt;
    const movedIn = this.movedIn;
    this.movedIn = new Set();
    this.wanted = this.motionAskedAt = null;
    this.blank = this.motionGoesOn = false;
    this.lastDrawAt = now;
    this.drawing = true;
    try {
      this.draw({ now, demand, stepMs: Number.isFinite(stepFrom) ? now - stepFrom : 0, movedIn });
    } finally {
      this.drawing = false;
    }
    this.schedule();
  };
}
