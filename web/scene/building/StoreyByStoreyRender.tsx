import { useFrame, useThree } from "@react-three/fiber";
import { useContext, useEffect, useState } from "react";
import { FrameDemandContext } from "../frameDemand";
import { PassShadowMaps, renderStoreyByStorey } from "./storeyPasses";

/**
 * Takes over the 3D view's drawing: each storey in a pass of its own, so
 * shadows stay on the storey that casts them, and each with its shadow map
 * kept for the frames that need not draw shadows again.
 */
export function StoreyByStoreyRender() {
  const gl = useThree((state) => state.gl);
  const demands = useContext(FrameDemandContext);
  const [maps] = useState(() => new PassShadowMaps());
  useEffect(() => {
    gl.shadowMap.autoUpdate = false;
    return () => {
      gl.shadowMap.autoUpdate = true;
      maps.dispose();
    };
  }, [gl, maps]);
  // A frame callback with a positive priority replaces the view's own render.
  useFrame(({ gl, scene, camera }) => {
    renderStoreyByStorey(gl, scene, camera, scene.getObjectByName("building"), { maps, movedIn: demands?.drawing.movedIn ?? "anywhere" });
  }, 1);
  return null;
}
