// Which query answers are fallbacks. A query never fails towards its caller,
// but some callers must not take a fallback for the backend's word: an empty
// notebook after a failed read would overwrite the stored one when saved.

const fallbackAnswers = new WeakSet<Promise<unknown>>();

/** Marks a query's promise as resolving with its fallback, not with the backend's answer. */
export function markFallback(asked: Promise<unknown>): void {
  fallbackAnswers.add(asked);
}

/**
 * Whether a settled query's answer came from a backend. False when it is the
 * fallback of a failure or time-out, of a malformed answer, or of no backend
 * at all. Ask it once the promise has resolved.
 */
export function answeredByBackend(asked: Promise<unknown>): boolean {
  return !fallbackAnswers.has(asked);
}
