/** At most `limit` sounds in any `windowMs`; a forced sound always plays but still counts. */
export interface SoundRateLimiter {
  /** Records and allows a sound at `now`, or refuses it (refusals are not recorded). */
  allow(now: number, forced?: boolean): boolean;
}

export const soundsPerWindow = 6;
export const soundWindowMs = 1000;

export function createSoundRateLimiter(limit = soundsPerWindow, windowMs = soundWindowMs): SoundRateLimiter {
  const recent: number[] = [];
  return {
    allow(now, forced = false) {
      while (recent.length > 0 && now - recent[0] > windowMs) recent.shift();
      if (!forced && recent.length >= limit) return false;
      recent.push(now);
      return true;
    },
  };
}
