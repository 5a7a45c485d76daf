import { useFrame, useThree } from "@react-three/fiber";
import { useEffect, useRef } from "react";
import { showFrameRate } from "./sceneSwitches";
import "./scene.css";

/**
 * Name of the window property that hands the 3D view's live state (renderer,
 * scene, camera, raycaster) to debugging tools, and `invalidate` to ask for a
 * frame after changing the scene by hand: the view draws only on demand.
 */
export const sceneDebugProperty = "__niralScene";

function FrameRateBox() {
  const get = useThree((state) => state.get);
  const box = useRef<HTMLDivElement | null>(null);
  const counter = useRef({ frames: 0, since: -1 });

  useEffect(() => {
    const element = document.createElement("div");
    element.className = "perf-box";
    document.body.appendChild(element);
    box.current = element;
    Object.defineProperty(window, sceneDebugProperty, {
      configurable: true,
      get: () => {
        const { gl, scene, camera, raycaster, invalidate } = get();
        return { gl, scene, camera, raycaster, invalidate };
      },
    });
    return () => {
      element.remove();
      box.current = null;
      delete (window as unknown as Record<string, unknown>)[sceneDebugProperty];
    };
  }, [get]);

  useFrame((state) => {
    const count = counter.current;
    const now = state.clock.elapsedTime;
    if (count.since < 0) count.since = now;
    count.frames += 1;
    const elapsed = now - count.since;
    if (elapsed < 1 || !box.current) return;
    const fps = Math.round(count.frames / elapsed);
    count.frames = 0;
    count.since = now;
    const { calls, triangles } = state.gl.info.render;
    box.current.textContent = `${fps} fps · ${calls} dibujos · ${Math.round(triangles / 1000)}k triángulos`;
  });
  return null;
}

/** The frame-rate box of the switch `fps`; without the switch it does nothing at all. */
export function PerfOverlay() {
  return showFrameRate ? <FrameRateBox /> : null;
}
