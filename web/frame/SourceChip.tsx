import { useRef } from "react";
import type { Source } from "../core/state";
import { useAppStore } from "../core/store";
import { useBarTooltip } from "../controls/useBarPopup";
import { useCutTitle } from "./useCutTitle";

export const sourceTexts: Record<Source, { label: string; tooltip: string }> = {
  server: { label: "Agentes reales", tooltip: "Conectado al backend local (server/)" },
  sim: { label: "Simulador", tooltip: "Sin backend: los agentes son simulados. Arranca server/ y recarga." },
  connecting: { label: "Sin conexión", tooltip: "Reconectando con el backend…" },
};

/** Where the building's events come from, and on the real backend how Claude is paid. */
export function SourceChip() {
  const source = useAppStore((s) => s.source);
  const auth = useAppStore((s) => s.auth);
  const texts = sourceTexts[source];
  const authText = source === "server" && auth ? (auth === "plan" ? "plan de Claude" : "API") : null;
  const chip = useRef<HTMLSpanElement>(null);
  const title = useBarTooltip(useCutTitle(chip, authText ? `${texts.label} · ${authText}` : texts.label, texts.tooltip));
  return (
    <span ref={chip} className={`chip chip-source chip-${source}`} title={title} data-source={source}>
      {texts.label}
      {authText && ` · ${authText}`}
    </span>
  );
}
