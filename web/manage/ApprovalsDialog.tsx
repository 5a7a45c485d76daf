import { formatTime } from "../core/format";
import { shownFloorColor } from "../core/floorColor";
import { pendingApprovals } from "../core/pendingApprovals";
import type { Approval } from "../core/records";
import { roleIcon } from "../core/roles";
import { appStore, useAppStore } from "../core/store";
import { approvalText } from "../core/agentFigures";
import { ApprovalAnswers } from "../controls/ApprovalAnswers";
import "./agents.css";

/** The command an approval carries in its payload, when it has one. */
function payloadCommand(approval: Approval): string | null {
  const command = approval.payload && typeof approval.payload === "object" ? approval.payload.command : undefined;
  return typeof command === "string" && command.trim() !== "" ? command : null;
}

function ApprovalItem({ approval }: { approval: Approval }) {
  const agent = useAppStore((s) => (Object.hasOwn(s.agents, approval.agentId) ? s.agents[approval.agentId] : undefined));
  const floor = useAppStore((s) => (agent && Object.hasOwn(s.floors, agent.floorId) ? s.floors[agent.floorId] : undefined));
  const roles = useAppStore((s) => s.roles);
  const description = approvalText(approval.description);
  const command = payloadCommand(approval);
  const seeAgent = () => {
    const { selectAgent, openDialog } = appStore.getState();
    selectAgent(approval.agentId);
    openDialog(null);
  };
  return (
    <li className="approval-item">
      <div className="approval-who">
        <span className="approval-dot" style={{ background: floor ? shownFloorColor(floor) : "var(--border)" }} aria-hidden="true" />
        <strong>{agent ? `${roleIcon(roles, agent.role)} ${agent.name}` : "Agente"}</strong>
        <span className="approval-where">{`· ${floor?.name ?? "—"} · ${formatTime(approval.ts)}`}</span>
      </div>
      <p className="approval-description">{description}</p>
      {command !== null && command !== description && <p className="approval-command">{command}</p>}
      <ApprovalAnswers approvalId={approval.id} className="approval-buttons" failuresInPlace>
        <button type="button" className="btn btn-ghost" onClick={seeAgent}>
          Ver agente
        </button>
      </ApprovalAnswers>
    </li>
  );
}

/** "Aprobaciones pendientes": every pending request of the building, oldest first. */
export function ApprovalsDialog() {
  const pending = useAppStore((s) => pendingApprovals(s.approvals));
  // Role icons come from the role table.
  useAppStore((s) => s.roles);
  return (
    <div className="dialog-body">
      {pending.length === 0 ? (
        <p className="dialog-muted">No hay nada esperando tu aprobación.</p>
      ) : (
        <ul className="approval-list">
          {pending.map((approval) => (
            <ApprovalItem key={approval.id} approval={approval} />
          ))}
        </ul>
      )}
    </div>
  );
}
