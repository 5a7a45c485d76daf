// When the page stops waiting for a backend and runs its simulator instead.
//
// In a browser, or inside the shell when the shell started no backend of its
// own (something else was already answering on the port, or no backend was
// found), the page gives up after `simulatorFallbackMs`. When the shell did
// start one, that backend may take several seconds to listen on a cold start:
// the page waits for it as long as it runs, at most `shellBackendWaitMs`, and
// falls back at once when it has exited. A notice the shell has about its
// backend (its note could not be saved, say) is handed on to the user.

import { desktopShell } from "../../bridge/shell";
import type { ShellBackendStatus } from "../../bridge/shellAnswers";
import { simulatorFallbackMs } from "./address";

export type { ShellBackendStatus };

/** Asks the shell; null when there is no shell to ask. */
export type ShellBackendProbe = () => Promise<ShellBackendStatus>;

export const shellBackendWaitMs = 60_000;
export const shellBackendPollMs = 1_000;

/** The shell's answer about its backend, inside the shell; null in a browser. */
export function shellBackendProbe(): ShellBackendProbe | null {
  const shell = desktopShell();
  if (shell === null) return null;
  return () => shell.call("plugin:backend|status");
}

/**
 * Calls `giveUp` once, when the page should stop waiting for a backend, and
 * `onNotice` with each notice the shell gives.
 * Returns a function that cancels everything (call it once the link has connected).
 */
export function scheduleSimulatorFallback(
  giveUp: () => void,
  probe: ShellBackendProbe | null,
  onNotice: (text: string) => void = () => {},
): () => void {
  let over = false;
  let quick: ReturnType<typeof setTimeout> | null = null;
  let deadline: ReturnType<typeof setTimeout> | null = null;
  let poll: ReturnType<typeof setTimeout> | null = null;

  const cancel = () => {
    over = true;
    for (const timer of [quick, deadline, poll]) if (timer !== null) clearTimeout(timer);
    quick = deadline = poll = null;
  };
  const fire = () => {
    if (over) return;
    cancel();
    giveUp();
  };

  quick = setTimeout(fire, simulatorFallbackMs);
  if (probe === null) return cancel;

  const check = async () => {
    poll = null;
    let status: ShellBackendStatus | null;
    try {
      status = await probe();
    } catch (error) {
      console.warn("NIRAL: the shell did not say whether it started a backend", error);
      status = null;
    }
    if (status?.notice) onNotice(status.notice);
    if (over) return;
    // No backend of the shell's own to wait for: the ordinary rule holds.
    if (status === null || !status.started) return;
    if (!status.running) {
      fire();
      return;
    }
    if (quick !== null) {
      clearTimeout(quick);
      quick = null;
      deadline = setTimeout(fire, shellBackendWaitMs);
    }
    poll = setTimeout(() => void check(), shellBackendPollMs);
  };
  void check();
  return cancel;
}
