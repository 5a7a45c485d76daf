import { Bone, Matrix4, Skeleton, SkinnedMesh, Sphere, Vector3 } from "three";
import { bodyMeasures, poseTable, type Channels, type Pose } from "./poses";

// The figure's joints as the bones of one skinned mesh: every body part is
// bound whole to one bone, so the figure moves exactly as a tree of rigid
// parts would, but draws in one call.

const { hipSide, hipAboveRoot, thigh, shoulderSide, shoulderAboveTorso, upperArm } = bodyMeasures;

/** Bones in skinning order, each with its parent and its offset from it in the rest pose (no turns, shins 1 long). */
const boneTable = [
  ["root", null, [0, 0, 0]],
  ["spine", "root", [0, 0, 0]],
  ["neck", "spine", [0, 0.36, 0]],
  ["leftShoulder", "spine", [shoulderSide, shoulderAboveTorso, 0]],
  ["leftElbow", "leftShoulder", [0, -upperArm, 0]],
  ["rightShoulder", "spine", [-shoulderSide, shoulderAboveTorso, 0]],
  ["rightElbow", "rightShoulder", [0, -upperArm, 0]],
  ["leftHip", "root", [hipSide, hipAboveRoot, 0]],
  ["leftKnee", "leftHip", [0, -thigh, 0]],
  ["leftShin", "leftKnee", [0, -0.5, 0]],
  ["leftFoot", "leftKnee", [0, -1, 0]],
  ["rightHip", "root", [-hipSide, hipAboveRoot, 0]],
  ["rightKnee", "rightHip", [0, -thigh, 0]],
  ["rightShin", "rightKnee", [0, -0.5, 0]],
  ["rightFoot", "rightKnee", [0, -1, 0]],
] as const;

export type JointName = (typeof boneTable)[number][0];
export type Joints = Record<JointName, Bone>;

/** Skinning index of each joint. */
export const jointIndex = Object.fromEntries(boneTable.map(([name], i) => [name, i])) as Record<JointName, number>;

/** Where each joint sits in the figure's space in the rest pose: the sum of the offsets down to it. */
export const restPlaces: Readonly<Record<JointName, readonly [number, number, number]>> = (() => {
  const places = {} as Record<JointName, [number, number, number]>;
  for (const [name, parent, [x, y, z]] of boneTable) {
    const [px, py, pz] = parent ? places[parent] : [0, 0, 0];
    places[name] = [px + x, py + y, pz + z];
  }
  return places;
})();

function createJoints(): { joints: Joints; skeleton: Skeleton } {
  const joints = {} as Joints;
  for (const [name, parent, [x, y, z]] of boneTable) {
    const bone = new Bone();
    bone.position.set(x, y, z);
    joints[name] = bone;
    if (parent) joints[parent].add(bone);
  }
  const bones = boneTable.map(([name]) => joints[name]);
  const inverses = boneTable.map(([name]) => {
    const [x, y, z] = restPlaces[name];
    return new Matrix4().makeTranslation(x, y, z).invert();
  });
  return { joints, skeleton: new Skeleton(bones, inverses) };
}

/** A sphere that holds the figure in every pose, for culling and picking without measuring the moving parts. */
const figureBounds = new Sphere(new Vector3(0, 0.7, 0), 1);

/** A figure's skinned mesh (named "figure", casting shadows) with its skeleton, standing in a pose; its geometry and material come later. */
export interface FigureBody {
  mesh: SkinnedMesh;
  joints: Joints;
  skeleton: Skeleton;
}

export function createFigureBody(pose: Pose): FigureBody {
  const { joints, skeleton } = createJoints();
  writeSkeleton(joints, poseTable[pose]);
  const mesh = new SkinnedMesh();
  mesh.name = "figure";
  mesh.castShadow = true;
  mesh.add(joints.root);
  // Bones and parts share the mesh's own space, so the bind matrix is the identity.
  mesh.bind(skeleton, new Matrix4());
  mesh.boundingSphere = figureBounds.clone();
  return { mesh, joints, skeleton };
}

/** Lays a set of channels on the bones: root height, turns of spine, neck, arms and legs, and the length of both shins. */
export function writeSkeleton(j: Joints, c: Channels): void {
  j.root.position.setY(c.rootY);
  j.spine.rotation.set(c.spineX, 0, 0);
  j.neck.rotation.set(c.neckX, 0, c.neckZ);
  j.leftShoulder.rotation.set(c.lShX, c.lShY, c.lShZ);
  j.leftElbow.rotation.set(c.lElX, 0, 0);
  j.rightShoulder.rotation.set(c.rShX, c.rShY, c.rShZ);
  j.rightElbow.rotation.set(c.rElX, 0, 0);
  j.leftHip.rotation.set(c.lHipX, 0, 0);
  j.rightHip.rotation.set(c.rHipX, 0, 0);
  j.leftKnee.rotation.set(c.lKneeX, 0, 0);
  j.rightKnee.rotation.set(c.rKneeX, 0, 0);
  for (const [shin, foot] of [
    [j.leftShin, j.leftFoot],
    [j.rightShin, j.rightFoot],
  ] as const) {
    shin.scale.setY(c.shin);
    shin.position.setY(-c.shin / 2);
    foot.position.setY(-c.shin);
  }
}
