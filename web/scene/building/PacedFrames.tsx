import { useStore } from "@react-three/fiber";
import { useLayoutEffect, useRef } from "react";
import { appStore, useAppStore } from "../../core/store";
import { drawPace } from "../drawPace";
import { browserPacerHost, FramePacer } from "../framePacer";
import { watchInput } from "../inputActivity";

/**
 * Drives the 3D view's frames (the canvas's own loop is off): a frame is
 * drawn when something in the scene asks for one — a change of the scene's
 * objects, the camera controls, a figure in view, a glide or a fade under
 * way — at the pace `drawPace` allows. Motion advances by the time between
 * two drawn frames, so after a pause the figures are where they would be
 * (a walk catches up on at most a few seconds: see ActorMotion.step).
 */
export function PacedFrames() {
  const store = useStore();
  const pacerRef = useRef<FramePacer | null>(null);
  useLayoutEffect(() => {
    const host = browserPacerHost;
    const origin = host.now();
    let pacer: FramePacer | null = null;
    const paceChanged = () => pacer?.paceChanged();
    const activity = watchInput(window, host.now, paceChanged);
    pacer = new FramePacer(
      (now) => store.getState().advance((now - origin) / 1000),
      () => {
        const now = host.now();
        const sinceKeyMs = activity.sinceKeyMs(now);
        const pace = drawPace({
          hidden: document.visibilityState === "hidden",
          dialogOpen: appStore.getState().dialog !== null,
          typingFocus: activity.typingFocus(),
          sinceKeyMs,
        });
        return { pace, sinceKeyMs };
      },
      host,
    );
    const paced = pacer;
    pacerRef.current = paced;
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
      paced.dispose();
      pacerRef.current = null;
    };
  }, [store]);

  // A snapshot replaces the whole building, which the picture on the canvas
  // no longer shows: it is drawn anew, also when the same event opened a
  // dialog (the setup on a first start) that holds the frames. Asked once
  // the scene has taken the new building in.
  const snapshotCount = useAppStore((s) => s.snapshotCount);
  useLayoutEffect(() => {
    if (snapshotCount > 0) pacerRef.current?.requestRedraw();
  }, [snapshotCount]);
  return null;
}
