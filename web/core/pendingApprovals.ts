import { valuesOf, type KeyedMap } from "./keyedMap";
import type { Approval } from "./records";

const worked = new WeakMap<KeyedMap<Approval>, readonly Approval[]>();

/**
 * The approvals still waiting for an answer, the oldest first (their times
 * are ISO texts; equal times keep store order). Views read this on every
 * change of the store, and the building may hold a week of answered
 * approvals, so the list is worked out once per version of the approvals map
 * and handed out again, the same array, while that map stays the same.
 */
export function pendingApprovals(approvals: KeyedMap<Approval>): readonly Approval[] {
  let pending = worked.get(approvals);
  if (pending === undefined) {
    pending = [...valuesOf(approvals)]
      .filter((approval) => approval.status === "pending")
      .sort((a, b) => (a.ts < b.ts ? -1 : a.ts > b.ts ? 1 : 0));
    worked.set(approvals, pending);
  }
  return pending;
}
