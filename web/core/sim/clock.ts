// Time comes in from outside so tests can drive the simulator with fake
// timers; the page passes the real clock.

export type TimerHandle = unknown;

export interface SimClock {
  now(): number;
  setTimeout(action: () => void, ms: number): TimerHandle;
  clearTimeout(handle: TimerHandle): void;
}

// Looked up at each call rather than captured, so timers faked after this
// module loaded are still the ones used.
export const realClock: SimClock = {
  now: () => Date.now(),
  setTimeout: (action, ms) => globalThis.setTimeout(action, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/** Every pending timer of one simulator, so stopping it can cancel them all. */
export class TimerSet {
  private readonly pending = new Set<TimerHandle>();

  constructor(private readonly clock: SimClock) {}

  after(ms: number, action: () => void): TimerHandle {
    const handle = this.clock.setTimeout(() => {
      this.pending.delete(handle);
      action();
    }, ms);
    this.pending.add(handle);
    return handle;
  }

  cancel(handle: TimerHandle | undefined): void {
    if (handle === undefined || !this.pending.has(handle)) return;
    this.pending.delete(handle);
    this.clock.clearTimeout(handle);
  }

  cancelAll(): void {
    for (const handle of this.pending) this.clock.clearTimeout(handle);
    this.pending.clear();
  }
}
