import { useFrame, type ThreeElements } from "@react-three/fiber";
import { useEffect, useMemo, useRef, useState } from "react";
import { OrthographicCamera, type Camera } from "three";
import type { Look } from "../../core/records";
import { hashToUnit } from "../hashToUnit";
import { inView } from "../inView";
import { figureGeometry, type Detail, type FigureGeometry } from "./figureGeometry";
import { useFigureMaterial } from "./figureMaterial";
import { createFigureBody, writeSkeleton } from "./figureRig";
import { startBlend, stepBlend, type Pose, type PoseBlend } from "./poses";

/** A pose that its owner changes from frame to frame without drawing the figure again. */
export interface PoseSource {
  current: Pose;
}

export type AvatarFigureProps = Omit<ThreeElements["group"], "ref" | "children"> & {
  look: Look;
  pose: Pose;
  /** When given, read every frame instead of `pose`. */
  poseSource?: PoseSource;
  ghost?: boolean;
};

let figureCount = 0;

/**
 * Below this many pixels per scene unit (the building's cut view on a usual
 * screen) a figure and its shadow are drawn in the coarse cut: a hand is then
 * under 4 pixels across. Closer views, and cameras that are not
 * orthographic, get the full figure.
 */
const coarseBelowZoom = 48;

function detailFor(camera: Camera): Detail {
  return camera instanceof OrthographicCamera && camera.zoom < coarseBelowZoom ? "coarse" : "full";
}

function showDetail(figure: FigureGeometry, detail: Detail): void {
  const { start, count } = figure.ranges[detail];
  figure.geometry.setDrawRange(start, count);
}

/**
 * The procedural person: boxes, capsules and spheres coloured from a look,
 * blending between six poses with a small idle motion of its own. The parts
 * form one skinned mesh on a skeleton of the figure's joints, so a figure is
 * one draw call; the joints are moved every frame, and a new pose only
 * changes the target. A figure seen small is drawn in a coarser cut. While
 * it is in view it asks for frames, so a view drawn on demand keeps it moving.
 */
export function AvatarFigure({ look, pose, poseSource, ghost = false, ...placement }: AvatarFigureProps) {
  const [body] = useState(() => createFigureBody(poseSource?.current ?? pose));
  useEffect(() => () => body.skeleton.dispose(), [body]);
  const { skinTone, bodyColor, accent, headShape, accessory } = look;
  const figure = useMemo(() => {
    const made = figureGeometry({ skinTone, bodyColor, accent, headShape, accessory }, ghost);
    showDetail(made, "full");
    return made;
  }, [skinTone, bodyColor, accent, headShape, accessory, ghost]);
  useEffect(() => () => figure.geometry.dispose(), [figure]);
  const material = useFigureMaterial(ghost);
  const shown = useRef(figure);
  shown.current = figure;

  const [phase] = useState(() => hashToUnit(`figure-${++figureCount}`) * 100);
  const blend = useRef<PoseBlend | null>(null);
  const poseProp = useRef(pose);
  poseProp.current = pose;

  useFrame((state, delta) => {
    const current = poseSource?.current ?? poseProp.current;
    if (!blend.current) blend.current = startBlend(current);
    writeSkeleton(body.joints, stepBlend(blend.current, current, delta, state.clock.elapsedTime + phase));
    showDetail(shown.current, detailFor(state.camera));
    // The idle motion never stops: a figure in view always wants the next frame.
    if (inView(body.mesh, state.camera)) state.invalidate();
  });

  return (
    <group {...placement}>
      <primitive object={body.mesh} geometry={figure.geometry} material={material} />
    </group>
  );
}
