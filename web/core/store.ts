import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";
import type { DialogRequest } from "./dialogs";
import { acceptEvent, isCheckedEvent } from "./eventCheck";
import { newlyUnshowableColors } from "./floorColor";
import { heldValue, withoutEntry } from "./keyedMap";
import { reduceEvent } from "./reducer";
import { initialStoreData, type CameraMode, type Source, type StoreData } from "./state";
import { loadSoundSettings, type SoundSettings } from "../bridge/soundSettings";

export type { CameraMode, Source, StoreData } from "./state";

export interface AppActions {
  /**
   * Applies one event. An event checked where it entered the page is applied
   * as it is; any other value is checked here first, and a malformed one is
   * dropped with a console warning and changes nothing.
   */
  applyEvent(event: unknown): void;
  selectAgent(agentId: string | null): void;
  selectFloor(floorId: string | null): void;
  setCameraMode(mode: CameraMode): void;
  enterFloor(floorId: string): void;
  openDialog(request: DialogRequest | null): void;
  setSource(source: Source): void;
  setNotice(text: string | null): void;
  selectVisitor(visitorId: string | null): void;
  setSound(settings: SoundSettings): void;
  clearVisit(agentId: string): void;
  markArrived(agentId: string): void;
}

export type AppState = StoreData & AppActions;

/**
 * The selection and camera after an event: a selected floor that is no
 * longer among the active ones (archived, gone from a snapshot) is dropped,
 * and a floor view of it returns to the cut view, so nothing stays faded
 * behind a floor that is not drawn.
 */
function keepSelectionShown(state: StoreData, changes: Partial<StoreData>): Partial<StoreData> {
  if (changes.floors === undefined && changes.selectedFloorId === undefined) return changes;
  const floors = changes.floors ?? state.floors;
  const selected = changes.selectedFloorId !== undefined ? changes.selectedFloorId : state.selectedFloorId;
  if (selected === null || (Object.hasOwn(floors, selected) && floors[selected].status === "active")) return changes;
  return { ...changes, selectedFloorId: null, ...(state.cameraMode === "floor" ? { cameraMode: "cut" as const } : {}) };
}

/** One warning for the floors an event brought with a colour the views cannot draw. */
function warnOfUnshowableColors(before: StoreData["floors"], after: StoreData["floors"]): void {
  const floors = newlyUnshowableColors(before, after);
  if (floors.length === 0) return;
  const named = floors.map((floor) => `${floor.id} (${JSON.stringify(floor.color.slice(0, 40))})`).join(", ");
  console.warn(`NIRAL: floor colours that are not #RRGGBB are shown in the default colour: ${named}`);
}

/** A fresh store; the page uses the one `appStore`, tests make their own. */
export function createAppStore(sound: SoundSettings = loadSoundSettings()): StoreApi<AppState> {
  return createStore<AppState>()((set, get) => ({
    ...initialStoreData(sound),

    applyEvent(event) {
      const valid = isCheckedEvent(event) ? event : acceptEvent(event, "an event");
      if (valid === null) return;
      let changes: Partial<StoreData>;
      try {
        changes = keepSelectionShown(get(), reduceEvent(get(), valid));
      } catch (error) {
        console.warn(`NIRAL: ignored an event that could not be applied (${valid.type})`, error);
        return;
      }
      const floorsBefore = get().floors;
      for (const _field in changes) {
        set(changes);
        break;
      }
      if (changes.floors !== undefined) warnOfUnshowableColors(floorsBefore, changes.floors);
    },

    selectAgent(agentId) {
      if (agentId === null) {
        set({ selectedAgentId: null });
        return;
      }
      const agent = heldValue(get().agents, agentId);
      set({
        selectedAgentId: agentId,
        selectedVisitorId: null,
        ...(agent ? { selectedFloorId: agent.floorId } : {}),
      });
    },
    selectFloor: (floorId) => set({ selectedFloorId: floorId }),
    setCameraMode: (mode) =>
      set((state) => (mode === "cut" ? { cameraMode: mode, cutViewRequests: state.cutViewRequests + 1 } : { cameraMode: mode })),
    enterFloor: (floorId) => set({ selectedFloorId: floorId, cameraMode: "floor" }),
    openDialog: (request) => set({ dialog: request }),
    setSource: (source) => set({ source }),
    setNotice: (text) =>
      set((state) => ({ notice: text, noticeSerial: text === null ? state.noticeSerial : state.noticeSerial + 1 })),
    selectVisitor: (visitorId) => set({ selectedVisitorId: visitorId, selectedAgentId: null }),
    setSound: (settings) => set({ sound: settings }),
    clearVisit: (agentId) => {
      const visiting = withoutEntry(get().visiting, agentId);
      if (visiting !== get().visiting) set({ visiting });
    },
    markArrived: (agentId) => {
      const arriving = withoutEntry(get().arriving, agentId);
      if (arriving !== get().arriving) set({ arriving });
    },
  }));
}

/** The page's one global store. */
export const appStore = createAppStore();

/** Reads a selected part of the page's store and redraws when it changes (use `useShallow` for built objects). */
export function useAppStore<T>(selector: (state: AppState) => T): T {
  return useStore(appStore, selector);
}
