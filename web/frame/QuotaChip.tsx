import { useRef } from "react";
import { useAppStore } from "../core/store";
import { useBarTooltip } from "../controls/useBarPopup";
import { useCutTitle } from "./useCutTitle";
import { quotaChipText } from "./quota";

/** The Claude plan's usage; the top bar shows it only on the real backend with plan sign-in. */
export function QuotaChip() {
  const quota = useAppStore((s) => s.quota);
  const text = quotaChipText(quota);
  const look = ["ok", "warning", "limit"].includes(text.status) ? text.status : "limit";
  const chip = useRef<HTMLSpanElement>(null);
  const title = useBarTooltip(useCutTitle(chip, text.label + (text.wideSuffix ?? ""), text.tooltip));
  return (
    <span ref={chip} className={`chip chip-quota chip-quota-${look}`} title={title}>
      {text.label}
      {text.wideSuffix && <span className="wide-only">{text.wideSuffix}</span>}
    </span>
  );
}
