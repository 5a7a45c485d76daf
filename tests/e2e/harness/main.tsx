// A page that mounts parts of the building scene on their own, fed through
// `window.harness`, so browser tests can check them without the full frame.
import { Canvas, useThree } from "@react-three/fiber";
import { useLayoutEffect } from "react";
import { createRoot } from "react-dom/client";
import type { BackendEvent } from "../../../web/core/events";
import { appStore, useAppStore } from "../../../web/core/store";
import { BuildingView } from "../../../web/scene/building/BuildingView";
import { FloorView } from "../../../web/scene/FloorView";
import { LooksGallery } from "../../../web/scene/LooksGallery";
import { palette } from "../../../web/scene/palette";
import { PerfOverlay } from "../../../web/scene/PerfOverlay";
import { SceneLights } from "../../../web/scene/SceneLights";
import { busyEvents, seedEvents } from "./seedWorld";

const params = new URLSearchParams(location.search);

const harness = {
  store: appStore,
  apply(event: BackendEvent) {
    appStore.getState().applyEvent(event);
  },
  seed(kind: "seed" | "busy" = "seed") {
    const ts = new Date().toISOString();
    for (const event of kind === "busy" ? busyEvents(ts) : seedEvents(ts)) appStore.getState().applyEvent(event);
  },
};
declare global {
  interface Window {
    harness: typeof harness;
  }
}
window.harness = harness;

/** A fixed camera over one storey, as the floor view frames it. */
function FloorCamera() {
  const camera = useThree((state) => state.camera);
  const size = useThree((state) => state.size);
  useLayoutEffect(() => {
    const e = (35 * Math.PI) / 180;
    const a = Math.PI / 4;
    camera.position.set(40 * Math.cos(e) * Math.sin(a), 0.8 + 40 * Math.sin(e), 40 * Math.cos(e) * Math.cos(a));
    camera.lookAt(0, 0.8, 0);
    camera.zoom = Math.min(size.width / 15, size.height / 10);
    camera.updateProjectionMatrix();
  }, [camera, size]);
  return null;
}

function StoreFloor({ floorId }: { floorId: string }) {
  const floor = useAppStore((state) => state.floors[floorId]);
  const agents = useAppStore((state) => state.agents);
  if (!floor) return null;
  const own = Object.values(agents).filter((agent) => agent.floorId === floorId && agent.status !== "retired");
  return <FloorView floor={floor} agents={own} />;
}

function FloorStage({ floorId }: { floorId: string }) {
  return (
    <Canvas shadows="percentage" flat orthographic dpr={[1, 2]} camera={{ near: 0.1, far: 300 }}>
      <color attach="background" args={[palette.background]} />
      <FloorCamera />
      <SceneLights />
      <StoreFloor floorId={floorId} />
      <PerfOverlay />
    </Canvas>
  );
}

function Harness() {
  if (params.has("looks")) return <LooksGallery />;
  const stage = params.get("stage");
  if (stage === "floor") return <FloorStage floorId={params.get("floor") ?? "floor-velkop"} />;
  if (stage === "building") return <BuildingView />;
  return <p>escenario desconocido</p>;
}

createRoot(document.getElementById("root")!).render(<Harness />);
