// How many notifications reach the desktop. A busy building produces a
// notification-worthy moment every few seconds; each agent gets at most one
// notification a minute, and what comes while one was just shown waits a
// little and then goes out with the rest as one summary.

export interface Notice {
  /** The agent it is about; null for the building's own (the plan quota). */
  agentId: string | null;
  title: string;
  body: string;
  onClick?: () => void;
}

export interface GateTiming {
  /** After a notification, how long the next ones wait to go out together. */
  burstMs: number;
  /** The least time between two notifications about one agent. */
  perAgentMs: number;
}

export const notificationTiming: GateTiming = { burstMs: 10_000, perAgentMs: 60_000 };

export interface GateClock {
  now(): number;
  after(ms: number, run: () => void): void;
}

const realClock: GateClock = {
  now: () => Date.now(),
  after: (ms, run) => void setTimeout(run, ms),
};

/** The one notification that stands for several. */
export function summaryNotice(notices: readonly Notice[]): Notice {
  return { agentId: null, title: `${notices.length} avisos nuevos`, body: notices.map((notice) => notice.title).join(" · ") };
}

export interface NotificationGate {
  offer(notice: Notice): void;
}

export function createNotificationGate(
  deliver: (notice: Notice) => void,
  timing: GateTiming = notificationTiming,
  clock: GateClock = realClock,
): NotificationGate {
  const lastAbout = new Map<string, number>();
  let waiting: Notice[] | null = null;

  function flush(): void {
    const due = waiting ?? [];
    if (due.length === 0) {
      waiting = null;
      return;
    }
    deliver(due.length === 1 ? due[0] : summaryNotice(due));
    openBurst();
  }

  function openBurst(): void {
    if (timing.burstMs <= 0) return;
    waiting = [];
    clock.after(timing.burstMs, flush);
  }

  return {
    offer(notice) {
      const now = clock.now();
      if (notice.agentId !== null) {
        const last = lastAbout.get(notice.agentId);
        if (last !== undefined && now - last < timing.perAgentMs) return;
        lastAbout.set(notice.agentId, now);
      }
      if (waiting === null) {
        deliver(notice);
        openBurst();
      } else {
        waiting.push(notice);
      }
    },
  };
}
