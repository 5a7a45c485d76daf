import { folderName, formatTime } from "../core/format";
import type { ToolActivity, Visitor } from "../core/records";
import { appStore, useAppStore } from "../core/store";
import { visitorEventText } from "./hookEvents";
import "./visitor.css";

const noActivity: readonly ToolActivity[] = [];

/** The scene's badge icons of the tools, by the tool's name. */
export const toolIcons: Readonly<Record<string, string>> = { read: "📄", write: "✏️", bash: ">_", web: "🌐", done: "✓" };

export function toolIcon(tool: string): string {
  return Object.hasOwn(toolIcons, tool) ? toolIcons[tool]! : "⚙";
}

function selectedVisitor(visitors: Readonly<Record<string, Visitor>>, id: string | null): Visitor | undefined {
  return id !== null && Object.hasOwn(visitors, id) ? visitors[id] : undefined;
}

/**
 * The side panel of a selected visitor: a Claude Code session open in a
 * terminal, shown read-only with its last tool calls. Nothing can be sent to it.
 */
export function VisitorPanel() {
  const visitor = useAppStore((s) => selectedVisitor(s.visitors, s.selectedVisitorId));
  const floorName = useAppStore((s) => {
    const floorId = visitor?.floorId;
    return floorId && Object.hasOwn(s.floors, floorId) ? s.floors[floorId]!.name : null;
  });
  const log = useAppStore((s) => (visitor && Object.hasOwn(s.visitorLog, visitor.id) ? s.visitorLog[visitor.id]! : noActivity));
  if (!visitor) return null;

  return (
    <aside className="side-panel visitor-panel" aria-label={`Visitante ${folderName(visitor.cwd)}`}>
      <header className="visitor-header">
        <span className="visitor-avatar" aria-hidden="true">
          <span className="visitor-avatar-dot" />
        </span>
        <div className="visitor-who">
          <h2 className="visitor-title">Visitante · {folderName(visitor.cwd)}</h2>
          <div>Sesión de Claude Code abierta en una terminal</div>
          <div className="visitor-floor">{floorName !== null ? `piso ${floorName}` : "sin piso (planta baja)"}</div>
        </div>
        <button type="button" className="visitor-close" aria-label="Cerrar" onClick={() => appStore.getState().selectVisitor(null)}>
          ×
        </button>
      </header>

      <div className="visitor-cards">
        <div className="visitor-card visitor-card-folder">
          <div className="visitor-card-label">Carpeta</div>
          <div className="visitor-card-value visitor-cwd">{visitor.cwd}</div>
        </div>
        <div className="visitor-card visitor-card-event">
          <div className="visitor-card-label">Último evento</div>
          <div className="visitor-card-value">{visitorEventText(visitor.lastEvent)}</div>
        </div>
        <div className="visitor-card">
          <div className="visitor-card-label">Visto</div>
          <div className="visitor-card-value">{formatTime(visitor.lastSeen)}</div>
        </div>
      </div>

      <div className="visitor-log">
        {log.length === 0 ? (
          <p className="visitor-log-empty">Sin actividad de herramientas todavía.</p>
        ) : (
          log.map((entry, index) => (
            <div key={`${entry.ts}-${index}`} className="visitor-bubble">
              <div className="visitor-bubble-text">
                {toolIcon(entry.tool)} {entry.summary}
              </div>
              <div className="visitor-bubble-time">{formatTime(entry.ts)}</div>
            </div>
          ))
        )}
      </div>

      <p className="visitor-note">
        Solo lectura: a una sesión abierta en la terminal no se le pueden mandar mensajes desde el calvorna.
      </p>
    </aside>
  );
}
