import { Canvas } from "@react-three/fiber";
import { appStore } from "../../core/store";
import { palette } from "../palette";
import { PerfOverlay } from "../PerfOverlay";
import { renderQuality } from "../renderQuality";
import { SceneLights } from "../SceneLights";
import { BuildingScene } from "./BuildingScene";
import { CameraRig } from "./CameraRig";
import { PacedFrames } from "./PacedFrames";
import { ResizeObserverReportingAtOnce } from "./ResizeObserverReportingAtOnce";
import { StoreyByStoreyRender } from "./StoreyByStoreyRender";

const measureAtOnce = { debounce: 0, polyfill: ResizeObserverReportingAtOnce };

function clearSelection(event: MouseEvent) {
  // Double clicks and context menus that miss are not a press on empty space.
  if (event.type !== "click") return;
  const { selectAgent, selectVisitor } = appStore.getState();
  selectAgent(null);
  selectVisitor(null);
}

/**
 * The 3D view of the building, filling its parent: shadows on, no tone
 * mapping, the palette's background, an opaque canvas; device pixel ratio
 * between 1 and 2 and smoothed edges unless the GL is drawn by the processor
 * (see renderQuality). A click that hits nothing clickable (a drag that
 * turns the camera is no click) drops the selected agent and visitor.
 *
 * The canvas learns its size the moment it is mounted rather than at the
 * next rendering update, so its GL context is made without waiting for the
 * page's first paint; later changes of size apply at once, as a window's
 * resize events already did.
 *
 * Frames are drawn only when something in view changes or moves, seldom
 * while only the figures' idle motion moves, fewer while the user types, and
 * none while a dialog covers the building or the window is hidden (see
 * PacedFrames).
 */
export function BuildingView() {
  const { antialias, pixelRatio } = renderQuality();
  return (
    <Canvas frameloop="never" resize={measureAtOnce} shadows="percentage" flat dpr={pixelRatio} gl={{ antialias, alpha: false }} style={{ background: palette.background }} onPointerMissed={clearSelection}>
      <PacedFrames>
        <color attach="background" args={[palette.background]} />
        <CameraRig />
        <SceneLights />
        <BuildingScene />
        <PerfOverlay />
        <StoreyByStoreyRender />
      </PacedFrames>
    </Canvas>
  );
}
