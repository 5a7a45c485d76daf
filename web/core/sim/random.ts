// The simulator draws every random choice from one source, so a test can
// pass a seeded generator and replay the exact same building life.

/** A uniform draw in [0, 1), like Math.random. */
export type RandomSource = () => number;

/**
 * A small seeded generator (mulberry32): fast, 32-bit state, good enough for
 * scripted office life, and the same sequence for the same seed everywhere.
 */
export function seededRandom(seed: number): RandomSource {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** A uniform draw in [low, high). */
export function between(random: RandomSource, low: number, high: number): number {
  return low + (high - low) * random();
}

/** One element, each equally likely. The list must not be empty. */
export function pick<T>(random: RandomSource, list: readonly T[]): T {
  const index = Math.min(list.length - 1, Math.floor(random() * list.length));
  return list[index];
}

/** True with the given probability. */
export function chance(random: RandomSource, probability: number): boolean {
  return random() < probability;
}
