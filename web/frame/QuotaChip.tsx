import { useAppStore } from "../core/store";
import { quotaChipText } from "./quota";

/** The Claude plan's usage; the top bar shows it only on the real backend with plan sign-in. */
export function QuotaChip() {
  const quota = useAppStore((s) => s.quota);
  const text = quotaChipText(quota);
  const look = ["ok", "warning", "limit"].includes(text.status) ? text.status : "limit";
  return (
    <span className={`chip chip-quota chip-quota-${look}`} title={text.tooltip}>
      {text.label}
      {text.wideSuffix && <span className="wide-only">{text.wideSuffix}</span>}
    </span>
  );
}
