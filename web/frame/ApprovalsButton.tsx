import { useShallow } from "zustand/react/shallow";
import { appStore, useAppStore } from "../core/store";

/** Ids of the agents behind the pending approvals, in store order. */
function pendingAgents(approvals: ReturnType<typeof appStore.getState>["approvals"]): string[] {
  return Object.values(approvals)
    .filter((approval) => approval.status === "pending")
    .map((approval) => approval.agentId);
}

/**
 * With one pending approval it selects its agent; otherwise, and when that
 * agent is not in the building (no panel could show the request), it opens
 * the list of all of them.
 */
export function pressApprovals(): void {
  const state = appStore.getState();
  const pending = pendingAgents(state.approvals);
  const only = pending.length === 1 ? pending[0] : undefined;
  if (only && Object.hasOwn(state.agents, only)) state.selectAgent(only);
  else state.openDialog({ kind: "approvals" });
}

export function ApprovalsButton() {
  const pending = useAppStore(useShallow((s) => pendingAgents(s.approvals)));
  const count = pending.length;
  return (
    <button
      type="button"
      className={`approvals-button${count > 0 ? " has-pending" : ""}`}
      title="Aprobaciones pendientes de todo el calvorna"
      disabled={count === 0}
      onClick={pressApprovals}
    >
      <span className="approvals-badge">{count}</span>
      <span className="wide-only">{count === 1 ? "aprobación" : "aprobaciones"}</span>
    </button>
  );
}
