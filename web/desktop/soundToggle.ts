import type { StoreApi } from "zustand/vanilla";
import { appStore, type AppState } from "../core/store";
import { soundEngine, type SoundEngine, type SoundEventContext } from "./soundEngine";

/**
 * Sound on or off, as the sound button and the key S do it: the engine is
 * unlocked first, so the audio output starts inside the user's own gesture,
 * then the store's settings flip (the main view applies and stores them).
 */
export function toggleSound(store: StoreApi<AppState> = appStore, engine: SoundEngine = soundEngine): void {
  engine.unlock();
  const { sound, setSound } = store.getState();
  setSound({ ...sound, enabled: !sound.enabled });
}

/** Where the engine looks for the shown floor and each agent's floor, read after the event was applied. */
export function soundEventContext(state: AppState): SoundEventContext {
  return {
    selectedFloorId: state.selectedFloorId,
    agentFloor: (agentId) => (Object.hasOwn(state.agents, agentId) ? state.agents[agentId].floorId : undefined),
  };
}
