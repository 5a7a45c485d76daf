import { waitBeforeDraw, type DrawPace } from "./drawPace";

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

export interface PaceReading {
  pace: DrawPace;
  sinceKeyMs: number;
}

/**
 * Draws the 3D view on demand: a frame is drawn in an animation frame only
 * when something asked for one since the last (a moving figure asks again
 * from every frame it is drawn in), and no sooner than the pace allows. A
 * request while the pace holds the view waits until `paceChanged` lets it go;
 * only a canvas that holds no picture (the first frame, a new size, a new
 * building) is drawn at once whatever the pace, so a dialog never stands
 * over an empty view.
 */
export class FramePacer {
  private wanted = true;
  private blank = true;
  private lastDrawAt = Number.NEGATIVE_INFINITY;
  private frame: number | null = null;
  private timer: number | null = null;
  private disposed = false;

  constructor(
    private readonly draw: (now: number) => void,
    private readonly readPace: () => PaceReading,
    private readonly host: PacerHost = browserPacerHost,
  ) {
    this.schedule();
  }

  request(): void {
    this.wanted = true;
    this.schedule();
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
    const { pace, sinceKeyMs } = this.readPace();
    return waitBeforeDraw(pace, this.host.now() - this.lastDrawAt, sinceKeyMs);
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
    this.wanted = this.blank = false;
    const now = this.host.now();
    this.lastDrawAt = now;
    this.draw(now);
    this.schedule();
  };
}
