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
  /** Radians, when the glide also turns the camera about the building. */
  turn: { from: number; to: number } | null;
  progress: number;
}

const degrees = 180 / Math.PI;

/**
 * The building is open towards +x and +z only (its walls stand on the other
 * two sides): the user orbits within that quarter, and the cut view comes
 * back to the corner view between them.
 */
export const openSide = { min: 0, max: Math.PI / 2 } as const;
export const cutViewAzimuth = Math.PI / 4;

function azimuthOf(camera: OrthoCamera, controls: OrbitControlsImpl): number {
  return Math.atan2(camera.position.x - controls.target.x, camera.position.z - controls.target.z);
}

/** The view the camera shows now: the controls' target, the elevation and the zoom. */
function currentView(camera: OrthoCamera, controls: OrbitControlsImpl): CameraView {
  const { target } = controls;
  const dx = camera.position.x - target.x;
  const dy = camera.position.y - target.y;
  const dz = camera.position.z - target.z;
  const elevation = Math.atan2(dy, Math.hypot(dx, dz)) * degrees;
  return { target: { x: target.x, y: target.y, z: target.z }, elevation, zoom: camera.zoom };
}

function place(camera: OrthoCamera, controls: OrbitControlsImpl, view: CameraView, turnTo?: number): void {
  const azimuth = turnTo ?? azimuthOf(camera, controls);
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
 * floor view of a floor, or the cut view of n floors) or of the view's size
 * glides there in 0.6 s from wherever the camera is; back to the cut view
 * from a floor, or when the cut view is asked for again, the camera also
 * turns back to the corner view. The first framing, and one that comes
 * with a new building (a snapshot), is taken at once. In between the user
 * orbits (within the open side) and zooms, with the tilt locked and no
 * panning.
 */
export function CameraRig() {
  const { cameraMode, cutViewRequests, snapshotCount, selectedFloorId, position, floorCount } = useAppStore(
    useShallow((state) => ({
      cameraMode: state.cameraMode,
      cutViewRequests: state.cutViewRequests,
      snapshotCount: state.snapshotCount,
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
  const framing = useRef({ key: "", size: "", cutViewRequests, snapshotCount, shownPosition, floorCount });
  framing.current.shownPosition = shownPosition;
  framing.current.floorCount = floorCount;
  const key = viewKey(shownPosition, selectedFloorId, floorCount);
  const wantedKey = useRef(key);
  wantedKey.current = key;
  const transition = useRef<Transition | null>(null);
  const wantedCutViews = useRef(cutViewRequests);
  wantedCutViews.current = cutViewRequests;
  const takenSnapshots = useRef(snapshotCount);
  takenSnapshots.current = snapshotCount;
  // The glide starts in the next frame drawn.
  useEffect(() => invalidate(), [key, cutViewRequests, invalidate]);

  useFrame((state, delta) => {
    const cam = camera.current;
    const orbit = controls.current;
    if (!cam || !orbit) return;
    const { width, height } = getState().size;
    const size = `${width}x${height}`;
    const before = framing.current;
    const cutViewAsked = wantedCutViews.current !== before.cutViewRequests;
    // A building that has just replaced the one in view is not reached by a glide from there.
    const newBuilding = takenSnapshots.current !== before.snapshotCount;
    before.snapshotCount = takenSnapshots.current;
    if (wantedKey.current !== before.key || size !== before.size || cutViewAsked) {
      const placeAtOnce = before.key === "" || newBuilding;
      // Back from a floor, or asked for again after an orbit: the cut view turns to the corner view.
      const backToCut = wantedKey.current.startsWith("cut:") && (before.key.startsWith("floor:") || cutViewAsked);
      before.key = wantedKey.current;
      before.size = size;
      before.cutViewRequests = wantedCutViews.current;
      const goal = cameraGoal(before.shownPosition, before.floorCount, width, height);
      if (placeAtOnce) {
        transition.current = null;
        place(cam, orbit, goal);
      } else {
        const turn = backToCut ? { from: azimuthOf(cam, orbit), to: cutViewAzimuth } : null;
        transition.current = { from: currentView(cam, orbit), to: goal, turn, progress: 0 };
      }
    }
    const glide = transition.current;
    if (!glide) return;
    // What is left of the user's last swing (frames stop while nothing moves,
    // so it may still be there) must not turn the camera off the glide's
    // course: without damping the controls spend it at once and forget it.
    orbit.enableDamping = false;
    glide.progress = Math.min(1, glide.progress + delta / transitionSeconds);
    const e = easeOutCubic(glide.progress);
    const turnTo = glide.turn ? glide.turn.from + (glide.turn.to - glide.turn.from) * e : undefined;
    place(cam, orbit, blendViews(glide.from, glide.to, e), turnTo);
    if (glide.progress >= 1) {
      transition.current = null;
      orbit.enableDamping = true;
    }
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
        minAzimuthAngle={openSide.min}
        maxAzimuthAngle={openSide.max}
      />
    </>
  );
}
