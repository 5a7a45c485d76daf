import { Canvas } from "@react-three/fiber";
import { NoToneMapping, PCFShadowMap } from "three";
import { appStore } from "../core/store";
import { palette } from "../scene/palette";
import { PerfOverlay } from "../scene/PerfOverlay";
import { SceneLights } from "../scene/SceneLights";

/** A click that hits nothing clickable leaves neither an agent nor a visitor selected. */
function clearSelection() {
  const { selectAgent, selectVisitor } = appStore.getState();
  selectAgent(null);
  selectVisitor(null);
}

/** The 3D canvas of the main view, filling the page behind the overlays. */
export function BuildingCanvas() {
  return (
    <Canvas
      className="building-canvas"
      shadows={{ type: PCFShadowMap }}
      dpr={[1, 2]}
      gl={{ toneMapping: NoToneMapping }}
      onPointerMissed={clearSelection}
    >
      <color attach="background" args={[palette.background]} />
      <SceneLights />
      <PerfOverlay />
    </Canvas>
  );
}
