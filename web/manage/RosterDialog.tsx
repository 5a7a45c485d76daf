import { useEffect, useRef, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import type { DialogViewProps } from "../core/dialogs";
import { floorsTopDown } from "../core/floors";
import { folderName, modelLabel } from "../core/format";
import { sendCommand } from "../core/link";
import { commandAckTimeoutMs } from "../core/link/commandTable";
import { desksPerFloor, type Agent, type Floor, type RosterEntry } from "../core/records";
import { roleIcon, roleLabel } from "../core/roles";
import { appStore, useAppStore } from "../core/store";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";
import { floorProjectLine } from "./floorForm";
import "../controls/fields.css";
import "./forms.css";
import "./roster.css";

const sameFolder = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

/** The chosen floor while it is listed, else the floor of the given folder, else the highest floor. */
function shownFloorOf(listed: readonly Floor[], chosenId: string | null, rootPath: string | undefined): Floor | undefined {
  return (
    listed.find((floor) => floor.id === chosenId) ??
    (rootPath ? listed.find((floor) => sameFolder(floor.rootPath, rootPath)) : undefined) ??
    listed[0]
  );
}

/** The agent hired from an entry: its agent while the store holds it and it is not retired. */
function hiredAgent(entry: RosterEntry, agents: Readonly<Record<string, Agent>>): Agent | undefined {
  if (!entry.agentId || !Object.hasOwn(agents, entry.agentId)) return undefined;
  const agent = agents[entry.agentId];
  return agent.status === "retired" ? undefined : agent;
}

/** What the store looked like for an entry when "Contratar" was pressed. */
interface PressedHire {
  entry: RosterEntry;
  /** The entry's own agent then (a released one is hired back), if any. */
  agent: Agent | undefined;
  /** Every agent id the store held then. */
  agentIds: ReadonlySet<string>;
}

const agentOf = (entry: RosterEntry, agents: Readonly<Record<string, Agent>>) =>
  entry.agentId && Object.hasOwn(agents, entry.agentId) ? agents[entry.agentId] : undefined;

/** The hire has shown its result: its entry or its own agent changed, or an agent of its name came to its floor. */
function hireResolved(press: PressedHire, roster: Readonly<Record<string, RosterEntry>>, agents: Readonly<Record<string, Agent>>): boolean {
  const entry = press.entry;
  if (!Object.hasOwn(roster, entry.id) || roster[entry.id] !== entry) return true;
  if (agentOf(entry, agents) !== press.agent) return true;
  return Object.values(agents).some(
    (agent) => !press.agentIds.has(agent.id) && agent.floorId === entry.floorId && agent.name === entry.name && agent.status !== "retired",
  );
}

/**
 * A hire stays pressed until its own result shows in the store (its entry or
 * its own agent changes, or an agent of its name arrives), the hire does not
 * go through, or the acknowledgement's time limit passes; changes of other
 * entries or agents leave it pressed, so a second press cannot hire the same
 * entry twice. A pressed hire holds a desk, so the roster never offers more
 * hires than the floor has free desks.
 */
function usePressedHires(roster: Readonly<Record<string, RosterEntry>>, agents: Readonly<Record<string, Agent>>) {
  const [pressed, setPressed] = useState<ReadonlyMap<string, PressedHire>>(new Map());
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const open = useRef(true);
  useEffect(() => {
    const running = timers.current;
    open.current = true;
    return () => {
      open.current = false;
      running.forEach(clearTimeout);
    };
  }, []);

  const forget = (entryId: string, press: PressedHire) => {
    if (!open.current) return;
    setPressed((held) => {
      if (held.get(entryId) !== press) return held;
      const next = new Map(held);
      next.delete(entryId);
      return next;
    });
  };
  const waiting = [...pressed.values()].filter((press) => !hireResolved(press, roster, agents));
  const isPressed = (entry: RosterEntry) => waiting.some((press) => press.entry.id === entry.id);
  const waitingOn = (floorId: string) => waiting.filter((press) => press.entry.floorId === floorId).length;
  /** Holds the entry's desk; the returned function lets go of it (a hire that did not go through brings no event). */
  const press = (entry: RosterEntry): (() => void) => {
    const held: PressedHire = { entry, agent: agentOf(entry, agents), agentIds: new Set(Object.keys(agents)) };
    setPressed((before) => new Map(before).set(entry.id, held));
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      forget(entry.id, held);
    }, commandAckTimeoutMs);
    timers.current.add(timer);
    return () => forget(entry.id, held);
  };
  return { isPressed, waitingOn, press };
}

type PressedHires = ReturnType<typeof usePressedHires>;

interface RosterCardProps {
  entry: RosterEntry;
  hired: Agent | undefined;
  hires: PressedHires;
  noFreeDesk: boolean;
}

/** One definition of the roster: who it is, and hiring it or sending its agent back, with why that did not go through. */
function RosterCard({ entry, hired, hires, noFreeDesk }: RosterCardProps) {
  const delivery = useDelivery();
  const roles = useAppStore((s) => s.roles);
  const sub = [roleLabel(roles, entry.role), modelLabel(entry.model)];
  if (entry.sourceFile) sub.push(folderName(entry.sourceFile));
  const pressed = hires.isPressed(entry);
  const hire = () => {
    const letGo = hires.press(entry);
    delivery.deliver(sendCommand("hireAgent", entry.id), undefined, letGo);
  };
  return (
    <li className={hired ? "roster-card roster-card-hired" : "roster-card"}>
      <span className="roster-avatar" style={{ background: entry.look?.bodyColor }} aria-hidden="true">
        <span className="roster-avatar-face" style={{ background: entry.look?.skinTone }} />
      </span>
      <div className="roster-who">
        <div className="roster-name">{`${roleIcon(roles, entry.role)} ${entry.name}`}</div>
        <div className="roster-sub">{sub.join(" · ")}</div>
        {entry.description && <p className="roster-description">{entry.description}</p>}
        <DeliveryFailure failure={delivery.failure} />
      </div>
      {hired ? (
        <button
          type="button"
          className="btn"
          title="Deja de trabajar; conserva su historial"
          disabled={delivery.sending}
          onClick={() => delivery.deliver(sendCommand("releaseAgent", hired.id))}
        >
          A la plantilla
        </button>
      ) : (
        <button
          type="button"
          className="btn btn-main"
          disabled={noFreeDesk || pressed}
          title={noFreeDesk && !pressed ? "No hay puestos libres" : undefined}
          onClick={hire}
        >
          Contratar
        </button>
      )}
    </li>
  );
}

/** "Plantilla del piso": the floor's bench of agents to hire, and the way to import more. */
export function RosterDialog({ request }: DialogViewProps<"roster">) {
  const listed = useAppStore(useShallow((s) => floorsTopDown(s.floors)));
  const agents = useAppStore((s) => s.agents);
  const roster = useAppStore((s) => s.roster);
  const [chosenId, setChosenId] = useState<string | null>(request.floorId ?? null);
  const hires = usePressedHires(roster, agents);

  const floor = shownFloorOf(listed, chosenId, request.rootPath);
  const entries = floor
    ? Object.values(roster)
        .filter((entry) => entry.floorId === floor.id)
        .sort((a, b) => a.name.localeCompare(b.name))
    : [];
  const occupied = floor
    ? Object.values(agents).filter((agent) => agent.floorId === floor.id && agent.status !== "retired").length
    : 0;
  // Hires still on their way hold desks too.
  const noFreeDesk = occupied + (floor ? hires.waitingOn(floor.id) : 0) >= desksPerFloor;

  return (
    <div className="dialog-body roster">
      <div className="roster-top">
        <select aria-label="Piso" value={floor?.id ?? ""} onChange={(event) => setChosenId(event.target.value)}>
          {listed.length === 0 && <option value="" />}
          {listed.map((f) => (
            <option key={f.id} value={f.id}>
              {f.name}
            </option>
          ))}
        </select>
        <span className="muted roster-count">
          {`${occupied}/${desksPerFloor} puestos ocupados · ${entries.length} en la plantilla`}
        </span>
        <span className="spacer" />
        <button
          type="button"
          className="btn"
          onClick={() => appStore.getState().openDialog({ kind: "import", ...(floor ? { rootPath: floor.rootPath } : {}) })}
        >
          Importar proyecto…
        </button>
      </div>
      {floor?.project && <p className="muted-note">{floorProjectLine(floor.project)}</p>}
      {entries.length === 0 ? (
        <p className="muted-line">
          La plantilla está vacía. Importa el proyecto de la carpeta del piso o manda aquí a un agente desde su panel.
        </p>
      ) : (
        <ul className="roster-cards">
          {entries.map((entry) => (
            <RosterCard key={entry.id} entry={entry} hired={hiredAgent(entry, agents)} hires={hires} noFreeDesk={noFreeDesk} />
          ))}
        </ul>
      )}
    </div>
  );
}
