import { useShallow } from "zustand/react/shallow";
import { pendingApprovals } from "../core/pendingApprovals";
import type { Approval } from "../core/records";
import { useAppStore } from "../core/store";
import { approvalText } from "../core/agentFigures";
import { ApprovalAnswers } from "../controls/ApprovalAnswers";

/** Every pending approval of the company with its answer buttons. */
export function CompactApprovals() {
  const pending = useAppStore((s) => pendingApprovals(s.approvals));
  if (pending.length === 0) return null;
  return (
    <section className="compact-section compact-approvals">
      <h2 className="compact-title">Aprobaciones ({pending.length})</h2>
      {pending.map((approval) => (
        <CompactApproval key={approval.id} approval={approval} />
      ))}
    </section>
  );
}

function CompactApproval({ approval }: { approval: Approval }) {
  // Only a working agent lends its name; a retired or unknown one shows as "Agente".
  const who = useAppStore(
    useShallow((s) => {
      const agent = Object.hasOwn(s.agents, approval.agentId) ? s.agents[approval.agentId] : undefined;
      if (!agent || agent.status === "retired") return { name: "Agente", floor: "" };
      return { name: agent.name, floor: Object.hasOwn(s.floors, agent.floorId) ? s.floors[agent.floorId]!.name : "" };
    }),
  );
  return (
    <div className="compact-approval">
      <div>
        <strong>{who.name}</strong>
        {who.floor !== "" && <span className="compact-muted"> · {who.floor}</span>}
      </div>
      <pre className="compact-command">{approvalText(approval.description)}</pre>
      <ApprovalAnswers approvalId={approval.id} className="compact-buttons" />
    </div>
  );
}
