import { formatMoney } from "../core/format";
import { appStore, useAppStore } from "../core/store";
import { useBarTooltip } from "../controls/useBarPopup";
import { accountBalance } from "./economyFigures";
import "./economy.css";

interface BalanceBadgeProps {
  account: string;
  compact?: boolean;
}

/** The cash of one floor's account as a pill that opens the economy on that floor's payroll. */
export function BalanceBadge({ account, compact = false }: BalanceBadgeProps) {
  const settings = useAppStore((s) => s.economy?.settings);
  const balance = useAppStore((s) => (s.economy ? accountBalance(s.economy, account) : 0));
  const tooltip = useBarTooltip("Caja del piso · abre la economía");
  if (!settings?.enabled) return null;
  const classes = ["balance-badge", compact && "balance-badge-compact", balance < 0 && "balance-badge-loss"];
  return (
    <button
      type="button"
      className={classes.filter(Boolean).join(" ")}
      title={tooltip}
      onClick={() => appStore.getState().openDialog({ kind: "economy", floorId: account })}
    >
      {formatMoney(balance, settings)}
    </button>
  );
}
