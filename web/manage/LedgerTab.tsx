import { useState } from "react";
import { formatMoney } from "../core/format";
import type { EconomyEntry, EconomySettings } from "../core/records";
import { entryKindLabel, entryKindLabels } from "./economyFigures";

interface LedgerTabProps {
  entries: readonly EconomyEntry[];
  account: string;
  settings: EconomySettings;
}

const entryTime = new Intl.DateTimeFormat("es", { day: "2-digit", month: "short", hour: "2-digit", minute: "2-digit" });

function bookedAt(ts: string): string {
  const date = new Date(ts);
  return Number.isNaN(date.getTime()) ? ts : entryTime.format(date);
}

/** The month's movements of the account, newest first, optionally of one kind. */
export function LedgerTab({ entries, account, settings }: LedgerTabProps) {
  const [kind, setKind] = useState("");
  const rows = entries.filter((entry) => entry.account === account && (kind === "" || entry.kind === kind)).reverse();

  return (
    <>
      <select className="ledger-kind" aria-label="Tipo" value={kind} onChange={(event) => setKind(event.target.value)}>
        <option value="">Todos los tipos</option>
        {entryKindLabels.map(([value, label]) => (
          <option key={value} value={value}>
            {label}
          </option>
        ))}
      </select>
      {rows.length === 0 ? (
        <p className="muted-line">Sin movimientos.</p>
      ) : (
        <table className="economy-table ledger">
          <tbody>
            {rows.map((entry) => (
              <tr key={entry.id}>
                <td className="ledger-time">{bookedAt(entry.ts)}</td>
                <td>{entryKindLabel(entry.kind)}</td>
                <td>{entry.note}</td>
                <td className={entry.amount < 0 ? "num money-loss" : "num"}>{formatMoney(entry.amount, settings)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </>
  );
}
