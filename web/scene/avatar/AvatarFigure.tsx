import { useFrame, type ThreeElements } from "@react-three/fiber";
import { useRef, useState } from "react";
import type { Group, Mesh } from "three";
import type { Look } from "../../core/records";
import { box, capsule, cylinder, roundedBox, sphere } from "../geometries";
import { hashToUnit } from "../hashToUnit";
import { AccessoryMesh } from "./AccessoryMesh";
import { useFigureMaterials } from "./figureMaterials";
import { HeadMesh } from "./HeadMesh";
import { headShapeOf, headSpecs } from "./headSpecs";
import { bodyMeasures, poseTable, startBlend, stepBlend, type Channels, type Pose, type PoseBlend } from "./poses";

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

interface Joints {
  root: Group | null;
  spine: Group | null;
  neck: Group | null;
  leftShoulder: Group | null;
  leftElbow: Group | null;
  rightShoulder: Group | null;
  rightElbow: Group | null;
  leftHip: Group | null;
  leftKnee: Group | null;
  leftShin: Mesh | null;
  leftFoot: Group | null;
  rightHip: Group | null;
  rightKnee: Group | null;
  rightShin: Mesh | null;
  rightFoot: Group | null;
}

function emptyJoints(): Joints {
  return {
    root: null,
    spine: null,
    neck: null,
    leftShoulder: null,
    leftElbow: null,
    rightShoulder: null,
    rightElbow: null,
    leftHip: null,
    leftKnee: null,
    leftShin: null,
    leftFoot: null,
    rightHip: null,
    rightKnee: null,
    rightShin: null,
    rightFoot: null,
  };
}

function writeSkeleton(j: Joints, c: Channels): void {
  j.root?.position.setY(c.rootY);
  j.spine?.rotation.set(c.spineX, 0, 0);
  j.neck?.rotation.set(c.neckX, 0, c.neckZ);
  j.leftShoulder?.rotation.set(c.lShX, c.lShY, c.lShZ);
  j.leftElbow?.rotation.set(c.lElX, 0, 0);
  j.rightShoulder?.rotation.set(c.rShX, c.rShY, c.rShZ);
  j.rightElbow?.rotation.set(c.rElX, 0, 0);
  j.leftHip?.rotation.set(c.lHipX, 0, 0);
  j.rightHip?.rotation.set(c.rHipX, 0, 0);
  j.leftKnee?.rotation.set(c.lKneeX, 0, 0);
  j.rightKnee?.rotation.set(c.rKneeX, 0, 0);
  for (const [shin, foot] of [
    [j.leftShin, j.leftFoot],
    [j.rightShin, j.rightFoot],
  ] as const) {
    if (shin) {
      shin.scale.setY(c.shin);
      shin.position.setY(-c.shin / 2);
    }
    foot?.position.setY(-c.shin);
  }
}

/**
 * The procedural person: boxes, capsules and spheres coloured from a look,
 * blending between six poses with a small idle motion of its own. The joints
 * are moved every frame through refs; a new pose only changes the target.
 */
export function AvatarFigure({ look, pose, poseSource, ghost = false, ...placement }: AvatarFigureProps) {
  const materials = useFigureMaterials(look, ghost);
  const [phase] = useState(() => hashToUnit(`figure-${++figureCount}`) * 100);
  const joints = useRef<Joints>(emptyJoints());
  const blend = useRef<PoseBlend | null>(null);
  const poseProp = useRef(pose);
  poseProp.current = pose;
  const start = poseTable[poseSource?.current ?? pose];

  useFrame((state, delta) => {
    const current = poseSource?.current ?? poseProp.current;
    if (!blend.current) blend.current = startBlend(current);
    writeSkeleton(joints.current, stepBlend(blend.current, current, delta, state.clock.elapsedTime + phase));
  });

  const j = joints.current;
  const shape = headShapeOf(look.headShape);
  const spec = headSpecs[shape];
  const leg = (side: 1 | -1) => (
    <group
      ref={(g) => {
        if (side === 1) j.leftHip = g;
        else j.rightHip = g;
      }}
      position={[side * bodyMeasures.hipSide, bodyMeasures.hipAboveRoot, 0]}
      rotation={[side === 1 ? start.lHipX : start.rHipX, 0, 0]}
    >
      <mesh geometry={box(0.13, 0.21, 0.13)} material={materials.pants} position={[0, -0.095, 0]} castShadow />
      <group
        ref={(g) => {
          if (side === 1) j.leftKnee = g;
          else j.rightKnee = g;
        }}
        position={[0, -bodyMeasures.thigh, 0]}
        rotation={[side === 1 ? start.lKneeX : start.rKneeX, 0, 0]}
      >
        <mesh
          ref={(m) => {
            if (side === 1) j.leftShin = m;
            else j.rightShin = m;
          }}
          geometry={box(0.115, 1, 0.115)}
          material={materials.pants}
          position={[0, -start.shin / 2, 0]}
          scale={[1, start.shin, 1]}
          castShadow
        />
        <group
          ref={(g) => {
            if (side === 1) j.leftFoot = g;
            else j.rightFoot = g;
          }}
          position={[0, -start.shin, 0]}
        >
          <mesh geometry={box(0.13, 0.06, 0.18)} material={materials.shoes} position={[0, 0.03, 0.03]} castShadow />
        </group>
      </group>
    </group>
  );
  const arm = (side: 1 | -1) => (
    <group
      ref={(g) => {
        if (side === 1) j.leftShoulder = g;
        else j.rightShoulder = g;
      }}
      position={[side * bodyMeasures.shoulderSide, bodyMeasures.shoulderAboveTorso, 0]}
      rotation={side === 1 ? [start.lShX, start.lShY, start.lShZ] : [start.rShX, start.rShY, start.rShZ]}
    >
      <mesh geometry={capsule(0.042, 0.1, 3, 8)} material={materials.body} position={[0, -0.07, 0]} castShadow />
      <group
        ref={(g) => {
          if (side === 1) j.leftElbow = g;
          else j.rightElbow = g;
        }}
        position={[0, -bodyMeasures.upperArm, 0]}
        rotation={[side === 1 ? start.lElX : start.rElX, 0, 0]}
      >
        <mesh geometry={capsule(0.037, 0.07, 3, 8)} material={materials.body} position={[0, -0.055, 0]} castShadow />
        <mesh geometry={sphere(0.045, 8, 6)} material={materials.skin} position={[0, -0.14, 0]} castShadow />
      </group>
    </group>
  );

  return (
    <group {...placement}>
      <group
        ref={(g) => {
          j.root = g;
        }}
        position={[0, start.rootY, 0]}
      >
        {leg(1)}
        {leg(-1)}
        <group
          ref={(g) => {
            j.spine = g;
          }}
          rotation={[start.spineX, 0, 0]}
        >
          <mesh name="torso" geometry={roundedBox(0.34, 0.36, 0.24, 0.05)} material={materials.body} position={[0, 0.18, 0]} castShadow />
          {arm(1)}
          {arm(-1)}
          <group
            ref={(g) => {
              j.neck = g;
            }}
            position={[0, 0.36, 0]}
            rotation={[start.neckX, 0, start.neckZ]}
          >
            <mesh geometry={cylinder(0.06, 0.07, 0.06, 8)} material={materials.skin} position={[0, 0.02, 0]} castShadow />
            <HeadMesh shape={shape} material={materials.skin} />
            {[1, -1].map((side) => (
              <mesh key={side} geometry={sphere(0.028, 8, 6)} material={materials.eyes} position={[side * 0.085, spec.eyeY, spec.eyeZ]} castShadow />
            ))}
            <AccessoryMesh accessory={look.accessory} shape={shape} material={materials.accent} />
          </group>
        </group>
      </group>
    </group>
  );
}
