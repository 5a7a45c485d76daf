import type { Quota } from "../core/records";

const statusTexts: Record<string, { label: string; line: string }> = {
  ok: { label: "cuota ok", line: "Cuota del plan de Claude: sin avisos de límite" },
  warning: { label: "cuota", line: "Cerca del límite del plan: los agentes no urgentes se pausaron" },
  limit: { label: "sin cuota", line: "Límite del plan alcanzado: los agentes esperan" },
};

const windowNames: Record<string, string> = {
  five_hour: "ventana de 5 horas",
  seven_day: "semana",
  seven_day_opus: "semana (Opus)",
  seven_day_sonnet: "semana (Sonnet)",
};

/** Short weekday, hour and minute in the "es" locale: "lun, 14:05". */
export function formatResetTime(iso: string): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return iso;
  return date.toLocaleString("es", { weekday: "short", hour: "2-digit", minute: "2-digit", hour12: false });
}

export interface QuotaChipText {
  status: string;
  /** Always shown. */
  label: string;
  /** Shown only on wide windows. */
  wideSuffix: string;
  tooltip: string;
}

export function quotaChipText(quota: Quota | null): QuotaChipText {
  const status = quota?.status ?? "ok";
  const texts = statusTexts[status];
  let label = (texts ?? statusTexts.limit).label;
  let wideSuffix = "";
  if (status !== "ok") {
    if (quota?.utilization != null) label += ` ${quota.utilization}%`;
    if (quota?.resetsAt) wideSuffix = ` · vuelve ${formatResetTime(quota.resetsAt)}`;
  }
  const lines = [texts ? texts.line : statusTexts.limit.line];
  if (quota?.window) lines.push(`Límite: ${windowNames[quota.window] ?? quota.window}`);
  if (quota?.resetsAt) lines.push(`Se renueva: ${formatResetTime(quota.resetsAt)}`);
  return { status, label, wideSuffix, tooltip: lines.join("\n") };
}
