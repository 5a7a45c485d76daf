import { backendCommands } from "../core/link";
import { useAppStore } from "../core/store";
import { approvalText, pendingApproval } from "./agentFigures";

/** The agent's pending request, to grant or refuse. */
export function ApprovalBlock({ agentId }: { agentId: string }) {
  const approval = useAppStore((s) => pendingApproval(s.approvals, agentId));
  if (!approval) return null;
  return (
    <section className="agent-approval">
      <p className="agent-approval-text agent-text">
        <strong>Pide aprobación:</strong> {approvalText(approval.description)}
      </p>
      <div className="agent-approval-buttons">
        <button type="button" className="btn btn-main" onClick={() => backendCommands.resolveApproval(approval.id, true)}>
          Aprobar
        </button>
        <button type="button" className="btn" onClick={() => backendCommands.resolveApproval(approval.id, false)}>
          Negar
        </button>
      </div>
    </section>
  );
}
