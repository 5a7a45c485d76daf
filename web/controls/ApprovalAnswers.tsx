import type { ReactNode } from "react";
import { noticeIfFailed } from "../core/commandNotice";
import { sendCommand, type SentCommand } from "../core/link";
import { DeliveryFailure, useDelivery } from "./useDelivery";

interface ApprovalAnswersProps {
  approvalId: string;
  className: string;
  /**
   * Where a failed answer is told: under the buttons in a list of its own
   * (the approvals dialog), else in the notice (the agent panel, the compact list).
   */
  failuresInPlace?: boolean;
  children?: ReactNode;
}

/** "Aprobar" and "Negar" for one request, then any further buttons of the row. */
export function ApprovalAnswers({ approvalId, className, failuresInPlace = false, children }: ApprovalAnswersProps) {
  const delivery = useDelivery();
  const tell = (sent: SentCommand) => (failuresInPlace ? delivery.deliver(sent) : noticeIfFailed(sent));
  const answer = (approved: boolean) => tell(sendCommand("resolveApproval", approvalId, approved));
  return (
    <>
      <div className={className}>
        <button type="button" className="btn btn-main" disabled={delivery.sending} onClick={() => answer(true)}>
          Aprobar
        </button>
        <button type="button" className="btn" disabled={delivery.sending} onClick={() => answer(false)}>
          Negar
        </button>
        {children}
      </div>
      <DeliveryFailure failure={delivery.failure} />
    </>
  );
}
