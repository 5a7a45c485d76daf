import { useMemo, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { activeFloorsByLevel } from "../core/floors";
import { dayKey, formatTime } from "../core/format";
import { answeredByBackend, backendQueries, type HistoryFilter, type HistoryRecord } from "../core/link";
import { useAppStore } from "../core/store";
import type { DialogViewProps } from "../core/dialogs";
import { useLatestAnswer } from "../controls/useLatestAnswer";
import { describeEvent } from "./describeEvent";
import { agentOptionLabel } from "./taskBoard";
import "./history.css";

const historyLimit = 500;

interface HistoryAnswer {
  records: HistoryRecord[];
  /** The day the records were asked for: it decides how their times are written. */
  day: string;
  unread: boolean;
}

function writtenTime(ts: string, withDate: boolean): string {
  if (!withDate) return formatTime(ts);
  const date = new Date(ts);
  return Number.isNaN(date.getTime()) ? "" : date.toLocaleString("es", { dateStyle: "short", timeStyle: "short" });
}

/** Past events of the building, a floor or an agent, one line each, newest first. */
export function HistoryDialog({ request }: DialogViewProps<"history">) {
  const [floorFilter, setFloorFilter] = useState(request.floorId ?? "");
  const [agentFilter, setAgentFilter] = useState(request.agentId ?? "");
  const [day, setDay] = useState(() => dayKey(new Date()));
  const [refresh, setRefresh] = useState(0);
  const floors = useAppStore((s) => s.floors);
  const agents = useAppStore((s) => s.agents);
  const roles = useAppStore((s) => s.roles);
  const floorChoices = useMemo(
    () => [...activeFloorsByLevel(floors), ...Object.values(floors).filter((floor) => floor.status === "archived")],
    [floors],
  );
  const agentChoices = useAppStore(
    useShallow((s) => Object.values(s.agents).filter((agent) => floorFilter === "" || agent.floorId === floorFilter)),
  );

  const answer = useLatestAnswer<HistoryAnswer>(() => {
    const filter: HistoryFilter = {
      ...(floorFilter ? { floorId: floorFilter } : {}),
      ...(agentFilter ? { agentId: agentFilter } : {}),
      ...(day ? { day } : {}),
      limit: historyLimit,
    };
    const asked = backendQueries.history(filter);
    return asked.then((records) => ({ records, day, unread: !answeredByBackend(asked) }));
  }, [floorFilter, agentFilter, day, refresh]);

  const lines = useMemo(
    () =>
      (answer?.records ?? []).flatMap((record) => {
        const line = describeEvent(record?.payload, agents, floors);
        return line ? [{ key: String(record.id), ts: record.ts, ...line }] : [];
      }),
    [answer, agents, floors],
  );

  let list;
  if (!answer) list = <p className="history-note">Cargando…</p>;
  else if (answer.unread) list = <p className="history-note history-error">No se pudo leer el historial.</p>;
  else if (lines.length === 0) list = <p className="history-note">Nada en este filtro.</p>;
  else {
    list = (
      <ol className="history-list">
        {lines.map((line) => (
          <li key={line.key} className="history-line">
            <span className="history-time">{writtenTime(line.ts, answer.day === "")}</span>
            <span className="history-icon">{line.icon}</span>
            <span className="history-text">{line.text}</span>
          </li>
        ))}
      </ol>
    );
  }

  return (
    <div className="dialog-body history-dialog">
      <div className="history-filters">
        <select
          aria-label="Piso"
          value={floorFilter}
          onChange={(event) => {
            setFloorFilter(event.target.value);
            setAgentFilter("");
          }}
        >
          <option value="">Todos los pisos</option>
          {floorChoices.map((floor) => (
            <option key={floor.id} value={floor.id}>
              {floor.status === "archived" ? `${floor.name} (archivado)` : floor.name}
            </option>
          ))}
        </select>
        <select aria-label="Agente" value={agentFilter} onChange={(event) => setAgentFilter(event.target.value)}>
          <option value="">Todos los agentes</option>
          {agentChoices.map((agent) => (
            <option key={agent.id} value={agent.id}>
              {agentOptionLabel(agent, roles)}
            </option>
          ))}
        </select>
        <input type="date" aria-label="Día" value={day} onChange={(event) => setDay(event.target.value)} />
        <button type="button" className="btn" disabled={day === ""} onClick={() => setDay("")}>
          Todos los días
        </button>
        <button type="button" className="btn" onClick={() => setRefresh((n) => n + 1)}>
          Actualizar
        </button>
      </div>
      {list}
    </div>
  );
}
