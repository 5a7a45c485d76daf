import { OrbitControls, OrthographicCamera } from "@react-three/drei";
import { useFrame, useThree } from "@react-three/fiber";
import { useEffect, useRef } from "react";
import type { OrthographicCamera as OrthoCamera } from "three";
import type { OrbitControls as OrbitControlsImpl } from "three-stdlib";
import { useShallow } from "zustand/react/shallow";
import { activeFloorsByLevel, floorPosition } from "../../core/floors";
import { useAppStore } from "../../core/store";
import { blendViews, cameraGoal, cameraPosition, easeOutCubic, transitionSeconds, viewKey, type CameraView } from "./cameraGoal";

interface Transition {
  from: CameraView;
  to: CameraView;
  progress: number;
}

const degrees = 180 / Math.PI;

/** The view the camera shows now: the controls' target, the elevation and the zoom. */
function currentView(camera: OrthoCamera, controls: OrbitControlsImpl): CameraView {
  const { target } = controls;
  const dx = camera.position.x - target.x;
  const dy = camera.position.y - target.y;
  const dz = camera.position.z - target.z;
  const elevation = Math.atan2(dy, Math.hypot(dx, dz)) * degrees;
  return { target: { x: target.x, y: target.y, z: target.z }, elevation, zoom: camera.zoom };
}

function place(camera: OrthoCamera, controls: OrbitControlsImpl, view: CameraView): void {
  const azimuth = Math.atan2(camera.position.x - controls.target.x, camera.position.z - controls.target.z);
  const polar = (90 - view.elevation) / degrees;
  controls.minPolarAngle = polar;
  controls.maxPolarAngle = polar;
  controls.target.set(view.target.x, view.target.y, view.target.z);
  camera.position.set(...cameraPosition(view, azimuth));
  camera.zoom = view.zoom;
  camera.updateProjectionMatrix();
  controls.update();
}

/**
 * The orthographic camera and its orbit controls. A change of framing (the
 * floor view of a floor, or the cut view of n floors) glides there in 0.6 s
 * from wherever the camera is; in between the user orbits and zooms, with
 * the tilt locked and no panning.
 */
export function CameraRig() {
  const { cameraMode, selectedFloorId, position, floorCount } = useAppStore(
    useShallow((state) => ({
      cameraMode: state.cameraMode,
      selectedFloorId: state.selectedFloorId,
      position: floorPosition(state.floors, state.selectedFloorId) ?? null,
      floorCount: activeFloorsByLevel(state.floors).length,
    })),
  );
  const shownPosition = cameraMode === "floor" ? position : null;
  const camera = useRef<OrthoCamera>(null);
  const controls = useRef<OrbitControlsImpl>(null);
  const getState = useThree((state) => state.get);
  const invalidate = useThree((state) => state.invalidate);
  const framing = useRef({ key: "", shownPosition, floorCount });
  framing.current.shownPosition = shownPosition;
  framing.current.floorCount = floorCount;
  const key = viewKey(shownPosition, selectedFloorId, floorCount);
  const wantedKey = useRef(key);
  wantedKey.current = key;
  const transition = useRef<Transition | null>(null);
  // The glide starts in the next frame drawn.
  useEffect(() => invalidate(), [key, invalidate]);

  useFrame((state, delta) => {
    const cam = camera.current;
    const orbit = controls.current;
    if (!cam || !orbit) return;
    if (wantedKey.current !== framing.current.key) {
      const firstFrame = framing.current.key === "";
      framing.current.key = wantedKey.current;
      const { width, height } = getState().size;
      const goal = cameraGoal(framing.current.shownPosition, framing.current.floorCount, width, height);
      if (firstFrame) {
        transition.current = null;
        place(cam, orbit, goal);
      } else {
        transition.current = { from: currentView(cam, orbit), to: goal, progress: 0 };
      }
    }
    const glide = transition.current;
    if (!glide) return;
    glide.progress = Math.min(1, glide.progress + delta / transitionSeconds);
    place(cam, orbit, blendViews(glide.from, glide.to, easeOutCubic(glide.progress)));
    if (glide.progress >= 1) transition.current = null;
    else state.invalidate();
  });

  return (
    <>
      <OrthographicCamera ref={camera} makeDefault position={[27.94, 6.26, 27.94]} zoom={40} near={0.1} far={300} />
      <OrbitControls
        ref={controls}
        makeDefault
        enablePan={false}
        enableDamping
        dampingFactor={0.12}
        minZoom={12}
        maxZoom={200}
      />
    </>
  );
}
