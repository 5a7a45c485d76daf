import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { dayKey, formatUsd } from "../core/format";
import { answeredByBackend, backendQueries } from "../core/link";
import { appStore, useAppStore } from "../core/store";
import { buildDailyReport, type DailyReport } from "./dailyReport";
import { DailyReportBody } from "./DailyReportBody";
import { apiCostNote, planCostNote, reportMarkdown } from "./reportMarkdown";
import "./history.css";

const historyLimit = 10_000;
/** A busy building changes its agents many times a second; the report follows at most once a second. */
export const reportFollowMs = 1000;
/** How long "Copiado" stands on the button, whatever the report does meanwhile. */
export const copiedShownMs = 2000;

interface ShownReport {
  report: DailyReport;
  /** The parts whose answer could not be had; the report is then incomplete. */
  unread: string[];
}

function listed(parts: string[]): string {
  return parts.length < 2 ? parts.join("") : `${parts.slice(0, -1).join(", ")} y ${parts.at(-1)}`;
}

function download(text: string, day: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: "text/markdown;charset=utf-8" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = `niral-reporte-${day}.md`;
  document.body.appendChild(link);
  link.click();
  link.remove();
  URL.revokeObjectURL(url);
}

/** One day's work per floor and agent, with its cost and money, to read, copy or download. */
export function DailyReportDialog() {
  const [day, setDay] = useState(() => dayKey(new Date()));
  const [landed, setShown] = useState<ShownReport>();
  // Another day's figures are never shown under the chosen date, nor copied as its report.
  const shown = landed?.report.day === day ? landed : undefined;
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const agents = useAppStore((s) => s.agents);
  const floors = useAppStore((s) => s.floors);
  const settings = useAppStore((s) => s.economy?.settings);
  const auth = useAppStore((s) => s.auth);
  const roles = useAppStore((s) => s.roles);

  // One set of queries at a time: a slow backend under a busy building would
  // otherwise see each set dropped for the next and never finish one. Changes
  // made while a set is out are asked for again once it has landed.
  const inFlight = useRef(false);
  const askAgain = useRef(false);
  const closed = useRef(false);
  const followTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const dayNow = useRef(day);
  dayNow.current = day;

  const ask = useCallback(function askOnce() {
    if (inFlight.current) {
      askAgain.current = true;
      return;
    }
    // This set reads the store as it is now, which covers any change still waiting to be followed.
    clearTimeout(followTimer.current);
    followTimer.current = undefined;
    inFlight.current = true;
    askAgain.current = false;
    const askedDay = dayNow.current;
    const asked = [
      backendQueries.history({ day: askedDay, limit: historyLimit }),
      backendQueries.costs(askedDay),
      backendQueries.ledger({ month: askedDay.slice(0, 7) }),
    ] as const;
    void Promise.all(asked).then(([history, costs, ledger]) => {
      inFlight.current = false;
      if (closed.current) return;
      const state = appStore.getState();
      const report = buildDailyReport(askedDay, history, costs, state.agents, state.floors, ledger, state.economy?.settings);
      const unread = [
        ...(answeredByBackend(asked[0]) ? [] : ["el historial"]),
        ...(answeredByBackend(asked[1]) ? [] : ["los costos"]),
        ...(report.economy && !answeredByBackend(asked[2]) ? ["los movimientos de caja"] : []),
      ];
      if (askedDay === dayNow.current) setShown({ report, unread });
      if (askAgain.current || askedDay !== dayNow.current) askOnce();
    });
  }, []);

  useEffect(() => {
    closed.current = false;
    return () => {
      closed.current = true;
      clearTimeout(followTimer.current);
      followTimer.current = undefined;
      clearTimeout(copiedTimer.current);
    };
  }, []);

  useEffect(() => ask(), [ask, day]);

  // Follows agents, floors and economy settings, so an open report of today keeps itself current.
  const followed = useRef({ agents, floors, settings });
  useEffect(() => {
    const before = followed.current;
    if (before.agents === agents && before.floors === floors && before.settings === settings) return;
    followed.current = { agents, floors, settings };
    if (followTimer.current !== undefined) return;
    followTimer.current = setTimeout(ask, reportFollowMs);
  }, [ask, agents, floors, settings]);

  const costNote = auth === "plan" ? planCostNote : apiCostNote;
  const markdown = useMemo(() => (shown ? reportMarkdown(shown.report, costNote, roles) : ""), [shown, costNote, roles]);
  const complete = shown !== undefined && shown.unread.length === 0;

  // The confirmation is for the text that was copied: a report redrawn
  // meanwhile (a busy building redraws it every second) does not take it back.
  const copy = () => {
    navigator.clipboard?.writeText(markdown).then(
      () => {
        clearTimeout(copiedTimer.current);
        setCopied(true);
        copiedTimer.current = setTimeout(() => setCopied(false), copiedShownMs);
      },
      () => undefined,
    );
  };

  return (
    <div className="report-dialog">
      <div className="report-toolbar">
        <input
          type="date"
          aria-label="Día"
          value={day}
          onChange={(event) => {
            if (event.target.value === "") return;
            setDay(event.target.value);
            setCopied(false);
          }}
        />
        <span className="report-total">
          {shown ? `Total ${formatUsd(shown.report.cost)} ${costNote}` : "Calculando…"}
        </span>
        <button type="button" className="btn" disabled={!complete} onClick={copy}>
          {copied ? "Copiado" : "Copiar"}
        </button>
        <button
          type="button"
          className="btn btn-main"
          disabled={!complete}
          onClick={() => shown && download(markdown, shown.report.day)}
        >
          Descargar .md
        </button>
      </div>
      <div className="dialog-body report-body">
        {shown && shown.unread.length > 0 && (
          <p className="report-unread" role="alert">
            Sin respuesta del backend para {listed(shown.unread)}. El reporte está incompleto.
          </p>
        )}
        {shown && <DailyReportBody report={shown.report} />}
      </div>
    </div>
  );
}
