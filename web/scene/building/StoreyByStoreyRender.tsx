import { useFrame } from "@react-three/fiber";
import { renderStoreyByStorey } from "./storeyPasses";

/** Takes over the 3D view's drawing: each storey in a pass of its own, so shadows stay on the storey that casts them. */
export function StoreyByStoreyRender() {
  // A frame callback with a positive priority replaces the view's own render.
  useFrame(({ gl, scene, camera }) => renderStoreyByStorey(gl, scene, camera, scene.getObjectByName("building")), 1);
  return null;
}
