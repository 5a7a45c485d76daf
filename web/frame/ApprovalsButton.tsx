import { pendingApprovals } from "../core/pendingApprovals";
import { appStore, useAppStore } from "../core/store";

/**
 * With one pending approval it selects its agent; otherwise, and when that
 * agent is not in the building (no panel could show the request), it opens
 * the list of all of them.
 */
export function pressApprovals(): void {
  const state = appStore.getState();
  const pending = pendingApprovals(state.approvals);
  const only = pending.length === 1 ? pending[0].agentId : undefined;
  if (only && Object.hasOwn(state.agents, only)) state.selectAgent(only);
  else state.openDialog({ kind: "approvals" });
}

export function ApprovalsButton() {
  const count = useAppStore((s) => pendingApprovals(s.approvals).length);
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
