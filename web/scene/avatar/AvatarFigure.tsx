import { useFrame, type ThreeElements } from "@react-three/fiber";
import { useEffect, useMemo, useRef, useState } from "react";
import type { Look } from "../../core/records";
import { storeyOf } from "../building/storeyPasses";
import { useRequestFrame } from "../frameDemand";
import { hashToUnit } from "../hashToUnit";
import { inView } from "../inView";
import { idleMotionDemand, strollingDemand } from "../restingPace";
import { detailFor, figureGeometry, type Detail, type FigureGeometry } from "./figureGeometry";
import { useFigureMaterial } from "./figureMaterial";
import { createFigureBody, writeSkeleton } from "./figureRig";
import { blendSettled, startBlend, stepBlend, type Pose, type PoseBlend } from "./poses";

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
 * it is in view it asks for frames, so a view drawn on demand keeps it
 * moving: soon while it changes its pose, seldom for its idle motion alone
 * (see restingPace).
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
  const requestFrame = useRequestFrame();

  useFrame((state, delta) => {
    const current = poseSource?.current ?? poseProp.current;
    blend.current ??= startBlend(current);
    writeSkeleton(body.joints, stepBlend(blend.current, current, delta, state.clock.elapsedTime + phase));
    const detail = detailFor(state.camera);
    showDetail(shown.current, detail);
    // The idle motion never stops: a figure in view always wants another frame.
    if (!inView(body.mesh, state.camera)) return;
    if (blendSettled(blend.current, current)) requestFrame(idleMotionDemand(detail));
    else requestFrame(strollingDemand(detail), storeyOf(body.mesh));
  });

  return (
    <group {...placement}>
      <primitive object={body.mesh} geometry={figure.geometry} material={material} />
    </group>
  );
}
