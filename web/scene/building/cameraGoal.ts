export interface CameraView {
  target: { x: number; y: number; z: number };
  /** Degrees above the horizon. */
  elevation: number;
  zoom: number;
}

export const cameraDistance = 40;
export const transitionSeconds = 0.6;

/** Which framing the camera should have: a new key starts a glide. */
export function viewKey(floorPosition: number | null, selectedFloorId: string | null, floorCount: number): string {
  return floorPosition !== null ? `floor:${selectedFloorId}` : `cut:${floorCount}`;
}

/**
 * The framing of the moment. The floor view shows one storey close up; the
 * cut view fits 17 units across and the whole stack (lobby and roof plate
 * included) seen at 9° with a margin.
 */
export function cameraGoal(floorPosition: number | null, floorCount: number, width: number, height: number): CameraView {
  if (floorPosition !== null) {
    return { target: { x: 0, y: 3 * floorPosition + 0.8, z: 0 }, elevation: 35, zoom: Math.min(width / 15, height / 10) };
  }
  const m = floorCount + 2;
  return {
    target: { x: 0, y: (3 * m) / 2 - 0.5, z: 0 },
    elevation: 9,
    zoom: Math.min(width / 17, height / (3 * m * 0.99 + 14 * 0.16 + 2)),
  };
}

export function easeOutCubic(progress: number): number {
  return 1 - (1 - progress) ** 3;
}

export function blendViews(from: CameraView, to: CameraView, e: number): CameraView {
  const mix = (a: number, b: number) => a + (b - a) * e;
  return {
    target: { x: mix(from.target.x, to.target.x), y: mix(from.target.y, to.target.y), z: mix(from.target.z, to.target.z) },
    elevation: mix(from.elevation, to.elevation),
    zoom: mix(from.zoom, to.zoom),
  };
}

/** Camera position for a view at azimuth φ (radians). */
export function cameraPosition(view: CameraView, azimuth: number): [number, number, number] {
  const e = (view.elevation * Math.PI) / 180;
  return [
    view.target.x + cameraDistance * Math.cos(e) * Math.sin(azimuth),
    view.target.y + cameraDistance * Math.sin(e),
    view.target.z + cameraDistance * Math.cos(e) * Math.cos(azimuth),
  ];
}
