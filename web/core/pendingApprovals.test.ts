import { describe, expect, it } from "vitest";
import { mapOfEntries, withEntry } from "./keyedMap";
import { pendingApprovals } from "./pendingApprovals";
import type { Approval } from "./records";
import { makeApproval } from "./testFixtures";

const at = (minute: number) => `2026-12-13T10:${String(minute).padStart(2, "0")}:00.000Z`;

function approvalsOf(list: Approval[]) {
  return mapOfEntries(list.map((approval) => [approval.id, approval] as const));
}

describe("pending approvals", () => {
  // Below and above the size from which maps share their entries between versions.
  it.each([10, 200])("with %i held: only the pending ones, the oldest first, the same list until the map changes", (held) => {
    const answered = Array.from({ length: held }, (_, i) =>
      makeApproval({ id: `done-${i}`, agentId: "a1", status: i % 2 ? "approved" : "denied", ts: at(0) }),
    );
    const approvals = approvalsOf([
      ...answered,
      makeApproval({ id: "late", agentId: "a1", status: "pending", ts: at(30) }),
      makeApproval({ id: "early", agentId: "a2", status: "pending", ts: at(5) }),
    ]);
    const first = pendingApprovals(approvals);
    expect(first.map((approval) => approval.id)).toEqual(["early", "late"]);
    expect(pendingApprovals(approvals)).toBe(first);

    const next = withEntry(approvals, "early", { ...approvals["early"]!, status: "approved" as const });
    expect(pendingApprovals(next).map((approval) => approval.id)).toEqual(["late"]);
    // The earlier version still answers for itself.
    expect(pendingApprovals(approvals)).toBe(first);
  });
});
