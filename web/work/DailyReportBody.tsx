import { counted } from "../core/counted";
import { shownFloorColor } from "../core/floorColor";
import { formatMoney } from "../core/format";
import { roleIcon, roleLabel } from "../core/roles";
import { useAppStore } from "../core/store";
import type { AgentDayStats, DailyReport } from "./dailyReport";

function AgentDayRow({ stats }: { stats: AgentDayStats }) {
  const roles = useAppStore((s) => s.roles);
  const { asked, approved, denied } = stats.approvals;
  return (
    <tr>
      <td>
        {roleIcon(roles, stats.agent.role)} <b>{stats.agent.name}</b>
        <div className="report-small report-muted">{roleLabel(roles, stats.agent.role)}</div>
      </td>
      <td className="report-small">
        {stats.tasksDone.length > 0 && <div>✓ {stats.tasksDone.join("; ")}</div>}
        {stats.topTools.length > 0 && <div className="report-muted">{stats.topTools.join(", ")}</div>}
        {stats.handoffsOut.map((text, index) => (
          <div key={`out-${index}`}>🤝 {text}</div>
        ))}
        {stats.handoffsIn.map((text, index) => (
          <div key={`in-${index}`} className="report-muted">
            ↘ {text}
          </div>
        ))}
        {stats.errors > 0 && <div className="report-errors">! {counted(stats.errors, "error", "errores")}</div>}
      </td>
      <td>
        {stats.asked} / {stats.messages}
      </td>
      <td>{asked > 0 ? `${approved}✓ ${denied}✗` : "—"}</td>
      <td>${stats.cost.toFixed(2)}</td>
    </tr>
  );
}

/** The report's tables: the day's money per account, then each floor's agents. */
export function DailyReportBody({ report }: { report: DailyReport }) {
  const economy = report.economy;
  return (
    <>
      {report.floors.length === 0 && <p className="report-muted">Sin actividad de agentes este día.</p>}
      {economy && economy.lines.length > 0 && (
        <section>
          <h3>Economía</h3>
          <table className="report-table report-money">
            <thead>
              <tr>
                <th>Caja</th>
                <th>Ingresos</th>
                <th>Gastos</th>
                <th>Beneficio</th>
              </tr>
            </thead>
            <tbody>
              {economy.lines.map((line) => (
                <tr key={line.account} title={line.notes.join("\n")}>
                  <td>{line.name}</td>
                  <td>{formatMoney(line.income, economy.settings)}</td>
                  <td>{formatMoney(line.spend, economy.settings)}</td>
                  <td>
                    <b>{formatMoney(line.income - line.spend, economy.settings)}</b>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </section>
      )}
      {report.floors.map((summary) => (
        <section key={summary.floor.id} className="report-floor">
          <h3>
            <span className="report-dot" style={{ background: shownFloorColor(summary.floor) }} />
            {summary.floor.name}
            <span className="report-muted"> · ${summary.cost.toFixed(2)}</span>
          </h3>
          <table className="report-table">
            <thead>
              <tr>
                <th>Agente</th>
                <th>Hizo</th>
                <th>Mensajes</th>
                <th>Aprob.</th>
                <th>Costo</th>
              </tr>
            </thead>
            <tbody>
              {summary.agents.map((stats) => (
                <AgentDayRow key={stats.agent.id} stats={stats} />
              ))}
            </tbody>
          </table>
        </section>
      ))}
    </>
  );
}
