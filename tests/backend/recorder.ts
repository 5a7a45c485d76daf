import type { ConnectionHandlers, ConnectionSource } from "../../web/core/link/contract";
import type { BackendEvent } from "../../web/core/events";

/** Link handlers that remember everything they are handed, in order. */
export function recordHandlers(onEvent?: (event: BackendEvent) => void) {
  const events: BackendEvent[] = [];
  const sources: ConnectionSource[] = [];
  const notices: string[] = [];
  const handlers: ConnectionHandlers = {
    onEvent: (event) => {
      events.push(event);
      onEvent?.(event);
    },
    onSource: (source) => sources.push(source),
    onError: (text) => notices.push(text),
  };
  return {
    handlers,
    events,
    sources,
    notices,
    /** The latest source reported, "connecting" before any. */
    source: (): ConnectionSource => sources.at(-1) ?? "connecting",
  };
}

export type HandlerRecord = ReturnType<typeof recordHandlers>;
