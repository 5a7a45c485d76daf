import type { BackendEvent } from "../core/events";
import type { AppState } from "../core/store";
import type { StoreApi } from "zustand/vanilla";

/** What hears an event after the store has applied it, given the state before and after. */
export type EventListenerAfterStore = (event: BackendEvent, before: AppState, after: AppState) => void;

/**
 * The main view's event path: the store first, then each listener (desktop
 * notifications, then sounds), so they always see the event applied and can
 * compare the state before with the state after.
 */
export function createEventRouter(store: StoreApi<AppState>, listeners: readonly EventListenerAfterStore[]) {
  return (event: BackendEvent) => {
    const before = store.getState();
    before.applyEvent(event);
    const after = store.getState();
    for (const listener of listeners) listener(event, before, after);
  };
}
