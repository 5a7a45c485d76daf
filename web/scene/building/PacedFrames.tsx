import { useStore } from "@react-three/fiber";
import { useLayoutEffect, useState, type ReactNode } from "react";
import type { Object3D } from "three";
import { appStore, useAppStore } from "../../core/store";
import { drawPace } from "../drawPace";
import { FrameDemandContext, type FrameDemands } from "../frameDemand";
import { browserPacerHost, FramePacer, type MovedIn } from "../framePacer";
import { watchInput } from "../inputActivity";
import { lively, restingPace, type FrameDemand } from "../restingPace";
import { restless } from "../sceneSwitches";

/** What the scene asks of the pacer, once there is one; with the switch `restless` every frame is wanted at once. */
class PacerDemands implements FrameDemands {
  pacer: FramePacer | null = null;
  readonly drawing: { movedIn: MovedIn } = { movedIn: "anywhere" };
  readonly request = (demand: FrameDemand, storey?: Object3D): void => this.pacer?.request(restless ? lively : demand, restless ? undefined : storey);
}

/**
 * Drives the 3D view's frames (the canvas's own loop is off): a frame is
 * drawn when something in the scene asks for one — a change of the scene's
 * objects, the camera controls, a figure in view, a glide or a fade under
 * way — at the pace `drawPace` allows and as soon as what asked needs it
 * (`restingPace`: a building at rest draws seldom, a user's action brings
 * every frame back). Motion advances by each frame's time step (see
 * FramePacer), so after a pause the figures are where they would be (a walk
 * catches up on at most a few seconds: see ActorMotion.step).
 */
export function PacedFrames({ children }: { children: ReactNode }) {
  const store = useStore();
  const [demands] = useState(() => new PacerDemands());
  useLayoutEffect(() => {
    const host = browserPacerHost;
    /** The scene's clock, in seconds: the sum of the frames' time steps. */
    let motionTime = 0;
    let pacer: FramePacer | null = null;
    const paceChanged = () => pacer?.paceChanged();
    const activity = watchInput(window, host.now, paceChanged, restingPace.actionLingerMs);
    pacer = new FramePacer(
      ({ stepMs, movedIn }) => {
        demands.drawing.movedIn = movedIn;
        motionTime += stepMs / 1000;
        store.getState().advance(motionTime);
      },
      () => {
        const now = host.now();
        const sinceKeyMs = activity.sinceKeyMs(now);
        const pace = drawPace({
          hidden: document.visibilityState === "hidden",
          dialogOpen: appStore.getState().dialog !== null,
          typingFocus: activity.typingFocus(),
          sinceKeyMs,
        });
        return { pace, sinceKeyMs, sinceActionMs: activity.sinceActionMs(now) };
      },
      host,
    );
    const paced = pacer;
    demands.pacer = paced;
    // Every change of the scene's objects asks the root for a frame, as do the camera controls.
    const { invalidate: ownInvalidate, set } = store.getState();
    set({ invalidate: () => paced.request() });
    const stopSize = store.subscribe((state, before) => {
      if (state.size !== before.size || state.viewport.dpr !== before.viewport.dpr) paced.requestRedraw();
      else paced.request();
    });
    const stopDialogs = appStore.subscribe((state, before) => {
      if (state.dialog !== before.dialog) paced.paceChanged();
    });
    document.addEventListener("visibilitychange", paceChanged);
    return () => {
      document.removeEventListener("visibilitychange", paceChanged);
      stopDialogs();
      stopSize();
      set({ invalidate: ownInvalidate });
      activity.dispose();
      demands.pacer = null;
      paced.dispose();
    };
  }, [store, demands]);

  // A snapshot replaces the whole building, which the picture on the canvas
  // no longer shows: it is drawn anew, also when the same event opened a
  // dialog (the setup on a first start) that holds the frames. Asked once
  // the scene has taken the new building in.
  const snapshotCount = useAppStore((s) => s.snapshotCount);
  useLayoutEffect(() => {
    if (snapshotCount > 0) demands.pacer?.requestRedraw();
  }, [snapshotCount, demands]);
  return <FrameDemandContext.Provider value={demands}>{children}</FrameDemandContext.Provider>;
}
