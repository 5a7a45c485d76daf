// How many notifications reach the desktop. A busy building produces a
// notification-worthy moment every few seconds; after a notification the next
// ones wait ten seconds and then go out together as one summary, and each
// agent is heard from on its own at most once a minute. Nothing is dropped on
// the way: a notice held back by its agent's minute joins the next summary,
// or goes out when the minute is over. Only a notification the desktop really
// showed counts for these limits; one that could not be shown (permission
// refused, no notification service, the program in front) lets the next
// notice go out at once.

import { counted } from "../core/counted";
import { formatWholeNumber } from "../core/format";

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

/** How many notices a summary names; the rest are counted. */
const namedInSummary = 8;

/** The one notification that stands for several. */
export function summaryNotice(notices: readonly Notice[]): Notice {
  const named = notices.slice(0, namedInSummary).map((notice) => notice.title);
  const more = notices.length - named.length;
  return {
    agentId: null,
    title: counted(notices.length, "aviso nuevo", "avisos nuevos"),
    body: [...named, ...(more > 0 ? [`y ${formatWholeNumber(more)} más`] : [])].join(" · "),
  };
}

export interface NotificationGate {
  offer(notice: Notice): void;
}

/**
 * `deliver` shows one notice and answers whether the desktop showed it; the
 * gate hands it one notice at a time.
 */
export function createNotificationGate(
  deliver: (notice: Notice) => Promise<boolean>,
  timing: GateTiming = notificationTiming,
  clock: GateClock = realClock,
): NotificationGate {
  const lastShownAbout = new Map<string, number>();
  let waiting: Notice[] = [];
  let delivering = false;
  /** Until when the notices wait after the latest notification shown. */
  let quietUntil = -Infinity;
  /** When the gate looks at the waiting notices again; null while nothing is planned. */
  let wakeAt: number | null = null;

  function heldUntil(notice: Notice): number {
    const last = notice.agentId === null ? undefined : lastShownAbout.get(notice.agentId);
    return last === undefined ? -Infinity : last + timing.perAgentMs;
  }

  function wakeUpAt(at: number): void {
    if (wakeAt !== null && wakeAt <= at) return;
    wakeAt = at;
    clock.after(Math.max(0, at - clock.now()), () => {
      // A nearer wake-up planned since has already done this one's work.
      if (wakeAt !== at) return;
      wakeAt = null;
      release();
    });
  }

  function release(): void {
    if (delivering || waiting.length === 0) return;
    const now = clock.now();
    if (now < quietUntil) {
      wakeUpAt(quietUntil);
      return;
    }
    // Notices held by their agent's minute ride along with any notice that is free to go.
    const firstFree = waiting.reduce((earliest, notice) => Math.min(earliest, heldUntil(notice)), Infinity);
    if (now < firstFree) {
      wakeUpAt(firstFree);
      return;
    }
    const batch = waiting;
    waiting = [];
    delivering = true;
    deliver(batch.length === 1 ? batch[0] : summaryNotice(batch)).then(
      (shown) => settle(batch, shown),
      () => settle(batch, false),
    );
  }

  function settle(batch: readonly Notice[], shown: boolean): void {
    delivering = false;
    if (shown) {
      const at = clock.now();
      for (const notice of batch) if (notice.agentId !== null) lastShownAbout.set(notice.agentId, at);
      quietUntil = at + timing.burstMs;
    }
    release();
  }

  return {
    offer(notice) {
      waiting.push(notice);
      release();
    },
  };
}
