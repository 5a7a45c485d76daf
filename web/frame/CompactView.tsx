import { useEffect } from "react";
import { useShallow } from "zustand/react/shallow";
import { counted } from "../core/counted";
import { backendUrl, connectBackend, followSharedSimulator } from "../core/link";
import { shellBackendProbe } from "../core/link/simulatorFallback";
import type { Source } from "../core/state";
import { appStore, useAppStore } from "../core/store";
import { CompactApprovals } from "./CompactApprovals";
import { CompactFloor } from "./CompactFloor";
import { raiseMainWindow } from "./openCompactWindow";
import { floorsTopDown } from "../core/floors";
import "./compact.css";

export const compactSourceWords: Readonly<Record<Source, string>> = {
  server: "real",
  sim: "simulador",
  connecting: "sin conexión",
};

/**
 * The small always-on-top window: the link state, the pending approvals and
 * every floor with its agents. It has its own link and store, and no scene,
 * dialogs, keys, sounds or notifications; without a backend its store
 * follows the main window's simulator.
 */
export function CompactView({ forceSimulator }: { forceSimulator: boolean }) {
  useEffect(() => {
    document.title = "NIRAL · compacto";
    const { applyEvent, setSource, setNotice } = appStore.getState();
    // Without a backend it shows the main window's simulated world, never one of its own.
    const connection = connectBackend(
      { onEvent: applyEvent, onSource: setSource, onError: setNotice },
      forceSimulator,
      backendUrl,
      shellBackendProbe(),
      followSharedSimulator,
    );
    return () => connection.close();
  }, [forceSimulator]);

  const source = useAppStore((s) => s.source);
  const visitorCount = useAppStore((s) => Object.keys(s.visitors).length);
  const floors = useAppStore(useShallow((s) => floorsTopDown(s.floors)));

  return (
    <div className="compact">
      <header className="compact-header">
        <strong>NIRAL</strong>
        <span className={`chip chip-${source}`}>{compactSourceWords[source]}</span>
        <span className="compact-space" />
        {visitorCount > 0 && (
          <span className="compact-visitors">{counted(visitorCount, "visitante", "visitantes")}</span>
        )}
        <a
          className="compact-open"
          href="/"
          target="calvorna-principal"
          title="Abrir el calvorna completo"
          onClick={(event) => {
            if (raiseMainWindow()) event.preventDefault();
          }}
        >
          ↗
        </a>
      </header>
      <CompactNotice />
      <CompactApprovals />
      {floors.map((floor) => (
        <CompactFloor key={floor.id} floor={floor} />
      ))}
    </div>
  );
}

/** The compact window's notice: it stays until it is clicked or replaced. */
function CompactNotice() {
  const notice = useAppStore((s) => s.notice);
  if (!notice) return null;
  return (
    <div className="compact-notice" role="status" aria-live="polite" onClick={() => appStore.getState().setNotice(null)}>
      {notice}
    </div>
  );
}
