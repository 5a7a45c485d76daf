import { buildingAccount } from "../core/economy";
import { formatMoney, modelLabel } from "../core/format";
import type { EconomyEntry, EconomySettings } from "../core/records";
import { roleLabel } from "../core/roles";
import { useAppStore } from "../core/store";
import { BreakableAmount } from "./BreakableAmount";
import { payrollRows, payrollTotals } from "./economyFigures";

interface PayrollTabProps {
  entries: readonly EconomyEntry[];
  account: string;
  settings: EconomySettings;
}

const lossClass = (amount: number) => (amount < 0 ? "num money-loss" : "num");

/** What each agent of a floor cost and earned in the month. */
export function PayrollTab({ entries, account, settings }: PayrollTabProps) {
  const agents = useAppStore((s) => s.agents);
  const roles = useAppStore((s) => s.roles);
  if (account === buildingAccount) {
    return <p className="muted-line">La caja del calvorna no tiene empleados: cobra el alquiler de los pisos.</p>;
  }
  const rows = payrollRows(account, entries, agents);
  if (rows.length === 0) return <p className="muted-line">Sin agentes ni movimientos este mes.</p>;
  const totals = payrollTotals(rows);
  const money = (amount: number) => <BreakableAmount text={formatMoney(amount, settings)} />;

  return (
    <table className="economy-table payroll">
      <thead>
        <tr>
          <th>Agente</th>
          <th>Rol</th>
          <th>Modelo</th>
          <th className="num">Días</th>
          <th className="num">Sueldo</th>
          <th className="num">Tareas</th>
          <th className="num">Facturado</th>
          <th className="num">Rentabilidad</th>
        </tr>
      </thead>
      <tbody>
        {rows.map((row) => (
          <tr key={row.agentId}>
            <td>{row.agent?.name ?? "—"}</td>
            <td>{row.agent ? roleLabel(roles, row.agent.role) : ""}</td>
            <td className="muted">{row.agent ? modelLabel(row.agent.model) : ""}</td>
            <td className="num">{row.days}</td>
            <td className="num">{money(row.salary)}</td>
            <td className="num">{row.tasks}</td>
            <td className="num">{money(row.invoiced)}</td>
            <td className={lossClass(row.profit)}>{money(row.profit)}</td>
          </tr>
        ))}
      </tbody>
      <tfoot>
        <tr>
          <td colSpan={3}>Total</td>
          <td className="num">{totals.days}</td>
          <td className="num">{money(totals.salary)}</td>
          <td className="num">{totals.tasks}</td>
          <td className="num">{money(totals.invoiced)}</td>
          <td className={lossClass(totals.profit)}>{money(totals.profit)}</td>
        </tr>
      </tfoot>
    </table>
  );
}
