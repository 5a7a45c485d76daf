import { useShallow } from "zustand/react/shallow";
import { appStore, useAppStore } from "../core/store";

/** Ids of the agents behind the pending approvals, in store order. */
function pendingAgents(approvals: ReturnType<typeof appStore.getState>["approvals"]): string[] {
  return Object.values(approvals)
    .filter((approval) => approval.status === "pending")
    .map((approval) => approval.agentId);
}

/** With one pending approval it selects its agent; otherwise it opens the list of all of them. */
export function pressApprovals(): void {
  const state = appStore.getState();
  const pending = pendingAgents(state.approvals);
  if (pending.length === 1 && pending[0]) state.selectAgent(pending[0]);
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
