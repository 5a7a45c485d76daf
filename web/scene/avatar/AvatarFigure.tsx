import { useFrame, type ThreeElements } from "@react-three/fiber";
import { useEffect, useMemo, useRef, useState } from "react";
import type { Look } from "../../core/records";
import { hashToUnit } from "../hashToUnit";
import { figureGeometry } from "./figureGeometry";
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
 * The procedural person: boxes, capsules and spheres coloured from a look,
 * blending between six poses with a small idle motion of its own. The parts
 * form one skinned mesh on a skeleton of the figure's joints, so a figure is
 * one draw call; the joints are moved every frame, and a new pose only
 * changes the target.
 */
export function AvatarFigure({ look, pose, poseSource, ghost = false, ...placement }: AvatarFigureProps) {
  const [body] = useState(() => createFigureBody(poseSource?.current ?? pose));
  useEffect(() => () => body.skeleton.dispose(), [body]);
  const { skinTone, bodyColor, accent, headShape, accessory } = look;
  const geometry = useMemo(
    () => figureGeometry({ skinTone, bodyColor, accent, headShape, accessory }, ghost),
    [skinTone, bodyColor, accent, headShape, accessory, ghost],
  );
  useEffect(() => () => geometry.dispose(), [geometry]);
  const material = useFigureMaterial(ghost);

  const [phase] = useState(() => hashToUnit(`figure-${++figureCount}`) * 100);
  const blend = useRef<PoseBlend | null>(null);
  const poseProp = useRef(pose);
  poseProp.current = pose;

  useFrame((state, delta) => {
    const current = poseSource?.current ?? poseProp.current;
    if (!blend.current) blend.current = startBlend(current);
    writeSkeleton(body.joints, stepBlend(blend.current, current, delta, state.clock.elapsedTime + phase));
  });

  return (
    <group {...placement}>
      <primitive object={body.mesh} geometry={geometry} material={material} />
    </group>
  );
}
