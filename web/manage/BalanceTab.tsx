import { formatMoney } from "../core/format";
import type { EconomyEntry, EconomySettings } from "../core/records";
import { BreakableAmount } from "./BreakableAmount";
import { chartScale, monthFlow, weeklyFlows } from "./economyFigures";

interface BalanceTabProps {
  entries: readonly EconomyEntry[];
  account: string;
  settings: EconomySettings;
  /** The account's cash now, from the store, whatever month is shown. */
  balance: number;
  name: string;
}

/** The account's month at a glance: four cards and five weeks of income and spending. */
export function BalanceTab({ entries, account, settings, balance, name }: BalanceTabProps) {
  const money = (amount: number) => formatMoney(amount, settings);
  const flow = monthFlow(account, entries);
  const profit = flow.income - flow.spending;
  const weeks = weeklyFlows(account, entries);
  const scale = chartScale(weeks);
  const cards: ReadonlyArray<readonly [string, number, boolean]> = [
    [`Saldo de ${name}`, balance, balance < 0],
    ["Ingresos del mes", flow.income, false],
    ["Gastos del mes", flow.spending, false],
    ["Beneficio", profit, profit < 0],
  ];

  return (
    <>
      <div className="balance-cards">
        {cards.map(([label, amount, loss]) => (
          <div key={label} className="balance-card">
            <div className="balance-card-label">{label}</div>
            <div className={loss ? "balance-card-value money-loss" : "balance-card-value"}>
              <BreakableAmount text={money(amount)} />
            </div>
          </div>
        ))}
      </div>
      <div className="week-chart" role="img" aria-label="Ingresos y gastos por semana">
        <div className="week-bars">
          {weeks.map((week) => (
            <div key={week.label} className="week">
              <div className="week-pair">
                <div
                  className="bar bar-income"
                  title={`Ingresos ${money(week.income)}`}
                  style={{ height: `${(week.income / scale) * 100}%` }}
                />
                <div
                  className="bar bar-spending"
                  title={`Gastos ${money(week.spending)}`}
                  style={{ height: `${(week.spending / scale) * 100}%` }}
                />
              </div>
            </div>
          ))}
        </div>
        <div className="week-labels">
          {weeks.map((week) => (
            <div key={week.label} className="week-label">
              {week.label}
            </div>
          ))}
        </div>
      </div>
      <p className="chart-legend">
        <span className="dot dot-income" /> ingresos <span className="dot dot-spending" /> gastos · por semana del mes
        (días)
      </p>
    </>
  );
}
