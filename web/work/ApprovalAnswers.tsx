import type { ReactNode } from "react";
import { backendCommands } from "../core/link";

/** "Aprobar" and "Negar" for one request, then any further buttons of the row. */
export function ApprovalAnswers({ approvalId, className, children }: { approvalId: string; className: string; children?: ReactNode }) {
  return (
    <div className={className}>
      <button type="button" className="btn btn-main" onClick={() => backendCommands.resolveApproval(approvalId, true)}>
        Aprobar
      </button>
      <button type="button" className="btn" onClick={() => backendCommands.resolveApproval(approvalId, false)}>
        Negar
      </button>
      {children}
    </div>
  );
}
