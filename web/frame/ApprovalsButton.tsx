import { countForm } from "../core/counted";
import { pendingApprovals } from "../core/pendingApprovals";
import type { AppState } from "../core/store";
import { appStore, useAppStore } from "../core/store";
import { useBarTooltip } from "../controls/useBarPopup";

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

/** Whether the agent or visitor panel is shown: it lies right under this button. */
function sidePanelShown(state: AppState): boolean {
  const { selectedAgentId: agent, selectedVisitorId: visitor } = state;
  return (agent !== null && Object.hasOwn(state.agents, agent)) || (visitor !== null && Object.hasOwn(state.visitors, visitor));
}

export function ApprovalsButton() {
  const count = useAppStore((s) => pendingApprovals(s.approvals).length);
  // A press with one request opens its agent's panel under the pointer: the tooltip would hide the panel's head.
  const panelBelow = useAppStore(sidePanelShown);
  const tooltip = useBarTooltip(panelBelow ? undefined : "Aprobaciones pendientes de todo el calvorna");
  return (
    <button
      type="button"
      className={`approvals-button${count > 0 ? " has-pending" : ""}`}
      title={tooltip}
      disabled={count === 0}
      onClick={pressApprovals}
    >
      <span className="approvals-badge">{count}</span>
      <span className="wide-only">{countForm(count, "aprobación", "aprobaciones")}</span>
    </button>
  );
}
