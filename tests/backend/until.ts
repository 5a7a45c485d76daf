// Waiting for real socket I/O in tests that fake the timers. Only setImmediate
// and the wall clock are relied on here, since tests fake setTimeout and
// setInterval to drive the link's acknowledgement and fallback times.

const nextTurn = () => new Promise<void>((resolve) => setImmediate(resolve));

/** Waits until `check` holds; fails with `what` after `limitMs` of real time so a test never hangs. */
export async function until(check: () => boolean, what: string, limitMs = 5000): Promise<void> {
  const deadline = Date.now() + limitMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await nextTurn();
  }
}

/** Lets real I/O run for a short while (for asserting that something did not happen). */
export async function settle(ms = 50): Promise<void> {
  const end = Date.now() + ms;
  while (Date.now() < end) await nextTurn();
}
