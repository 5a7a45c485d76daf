import { useAppStore } from "../core/store";
import { approvalText, pendingApproval } from "../core/agentFigures";
import { ApprovalAnswers } from "../controls/ApprovalAnswers";

/** The agent's pending request, to grant or refuse. */
export function ApprovalBlock({ agentId }: { agentId: string }) {
  const approval = useAppStore((s) => pendingApproval(s.approvals, agentId));
  if (!approval) return null;
  return (
    <section className="agent-approval">
      <p className="agent-approval-text agent-text">
        <strong>Pide aprobación:</strong> {approvalText(approval.description)}
      </p>
      <ApprovalAnswers approvalId={approval.id} className="agent-approval-buttons" />
    </section>
  );
}
