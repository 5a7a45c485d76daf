import { useCallback, useEffect, useRef, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import type { DialogViewProps, EconomyTab } from "../core/dialogs";
import { buildingAccount } from "../core/economy";
import { companyName, monthKey } from "../core/format";
import { backendQueries } from "../core/link";
import type { EconomyEntry } from "../core/records";
import { useAppStore } from "../core/store";
import { floorsTopDown } from "../core/floors";
import { BalanceTab } from "./BalanceTab";
import { accountBalance, accountName, wellFormedEntries } from "./economyFigures";
import { EconomySettingsForm } from "./EconomySettingsForm";
import { LedgerTab } from "./LedgerTab";
import { PayrollTab } from "./PayrollTab";
import "../controls/fields.css";
import "./forms.css";
import "./economy.css";

const tabs: ReadonlyArray<readonly [EconomyTab, string]> = [
  ["payroll", "Nómina"],
  ["balance", "Balance"],
  ["ledger", "Movimientos"],
  ["settings", "Ajustes"],
];

const presentMonth = () => monthKey(new Date());

/** New entries can come many times a second; the ledger follows at most once a second. */
export const ledgerFollowMs = 1000;

/**
 * The month's entries of every account. Asked at once when the month changes,
 * and again, at most once a second and after the latest one, when new entries
 * of the present month reach the store; the entries on screen stay until the
 * newest question is answered, and the answer to a superseded question (or
 * one that comes after closing) is dropped.
 */
function useLedger(month: string, newEntries: number): EconomyEntry[] | null {
  const [entries, setEntries] = useState<EconomyEntry[] | null>(null);
  const generation = useRef(0);
  const followTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const monthNow = useRef(month);
  monthNow.current = month;

  const ask = useCallback((askedMonth: string) => {
    clearTimeout(followTimer.current);
    followTimer.current = undefined;
    const mine = ++generation.current;
    void backendQueries.ledger({ month: askedMonth }).then((answer) => {
      if (mine === generation.current) setEntries(wellFormedEntries(answer));
    });
  }, []);

  useEffect(() => ask(month), [ask, month]);

  const followed = useRef(newEntries);
  useEffect(() => {
    if (followed.current === newEntries) return;
    followed.current = newEntries;
    if (followTimer.current !== undefined) return;
    followTimer.current = setTimeout(() => ask(monthNow.current), ledgerFollowMs);
  }, [ask, newEntries]);

  useEffect(
    () => () => {
      generation.current += 1;
      clearTimeout(followTimer.current);
      followTimer.current = undefined;
    },
    [],
  );
  return entries;
}

/** "Economía": payroll, balance, ledger and settings of the game economy. */
export function EconomyDialog({ request }: DialogViewProps<"economy">) {
  const economy = useAppStore((s) => s.economy);
  const floors = useAppStore((s) => s.floors);
  const setup = useAppStore((s) => s.setup);
  const listed = useAppStore(useShallow((s) => floorsTopDown(s.floors)));
  const [tab, setTab] = useState<EconomyTab>(request.tab ?? "payroll");
  const [month, setMonth] = useState(presentMonth);
  const [account, setAccount] = useState(() => request.floorId ?? listed[0]?.id ?? buildingAccount);
  const entries = useLedger(month, economy?.month.length ?? 0);

  if (!economy) {
    return (
      <div className="dialog-body">
        <p className="muted-line">La economía necesita el backend o el simulador conectados.</p>
      </div>
    );
  }

  const { settings } = economy;
  let body;
  if (tab === "settings") body = <EconomySettingsForm settings={settings} />;
  else if (!entries) body = <p className="muted-line">Cargando…</p>;
  else if (tab === "payroll") body = <PayrollTab entries={entries} account={account} settings={settings} />;
  else if (tab === "balance") {
    body = (
      <BalanceTab
        entries={entries}
        account={account}
        settings={settings}
        balance={accountBalance(economy, account)}
        name={accountName(account, floors, setup)}
      />
    );
  } else body = <LedgerTab entries={entries} account={account} settings={settings} />;

  return (
    <div className="dialog-body economy">
      <div className="economy-top">
        <div className="economy-tabs" role="tablist">
          {tabs.map(([key, label]) => (
            <button key={key} type="button" role="tab" aria-selected={tab === key} onClick={() => setTab(key)}>
              {label}
            </button>
          ))}
        </div>
        {tab !== "settings" && (
          <div className="economy-pickers">
            <input
              type="month"
              aria-label="Mes"
              value={month}
              onChange={(event) => setMonth(event.target.value || presentMonth())}
            />
            <select aria-label="Caja" value={account} onChange={(event) => setAccount(event.target.value)}>
              {listed.map((floor) => (
                <option key={floor.id} value={floor.id}>
                  {floor.name}
                </option>
              ))}
              <option value={buildingAccount}>{companyName(setup)}</option>
            </select>
          </div>
        )}
      </div>
      {!settings.enabled && tab !== "settings" && (
        <p className="economy-off">
          El modo juego está apagado: no se anotan movimientos nuevos. Actívalo en Ajustes.
        </p>
      )}
      {body}
    </div>
  );
}
