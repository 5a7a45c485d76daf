// The joint channels of a figure, the six poses, their idle motions and the
// per-frame blend between poses. Pure numbers, so the motion can be checked
// without drawing anything.

export const poseNames = ["sitting", "sitting-typing", "sitting-thinking", "standing", "walking", "sleeping"] as const;
export type Pose = (typeof poseNames)[number];

export const jointChannels = [
  "rootY",
  "spineX",
  "neckX",
  "neckZ",
  "lShX",
  "lShY",
  "lShZ",
  "lElX",
  "rShX",
  "rShY",
  "rShZ",
  "rElX",
  "lHipX",
  "rHipX",
  "lKneeX",
  "rKneeX",
  "shin",
] as const;
export type JointChannel = (typeof jointChannels)[number];
export type Channels = Record<JointChannel, number>;

export const bodyMeasures = {
  thigh: 0.19,
  shinStanding: 0.21,
  hipAboveRoot: 0.06,
  hipSide: 0.085,
  shinSeated: 0.52,
  shoulderAboveTorso: 0.31,
  shoulderSide: 0.2,
  upperArm: 0.14,
  forearm: 0.15,
} as const;

const halfPi = Math.PI / 2;

const sittingBase: Channels = {
  rootY: 0.46,
  spineX: 0,
  neckX: 0,
  neckZ: 0,
  lShX: -0.35,
  lShY: 0,
  lShZ: -0.08,
  lElX: -1.1,
  rShX: -0.35,
  rShY: 0,
  rShZ: 0.08,
  rElX: -1.1,
  lHipX: -halfPi,
  rHipX: -halfPi,
  lKneeX: halfPi,
  rKneeX: halfPi,
  shin: 0.52,
};

const standingBase: Channels = {
  rootY: 0.34,
  spineX: 0,
  neckX: 0,
  neckZ: 0,
  lShX: 0,
  lShY: 0,
  lShZ: 0.06,
  lElX: -0.1,
  rShX: 0,
  rShY: 0,
  rShZ: -0.06,
  rElX: -0.1,
  lHipX: 0,
  rHipX: 0,
  lKneeX: 0,
  rKneeX: 0,
  shin: 0.21,
};

export const poseTable: Readonly<Record<Pose, Readonly<Channels>>> = {
  sitting: sittingBase,
  "sitting-typing": { ...sittingBase, spineX: 0.06, neckX: 0.1, lShX: -1.1, lShZ: -0.22, lElX: -1, rShX: -1.1, rShZ: 0.22, rElX: -1 },
  "sitting-thinking": {
    ...sittingBase,
    spineX: 0.05,
    neckX: 0.12,
    neckZ: 0.22,
    rShX: -1.4,
    rShY: 0.4,
    rShZ: 0.55,
    rElX: -1.5,
  },
  standing: standingBase,
  walking: { ...standingBase, lShZ: 0.1, lElX: -0.3, rShZ: -0.1, rElX: -0.3 },
  sleeping: { ...sittingBase, spineX: 0.16, neckX: 0.62, neckZ: 0.08, lShX: -0.25, lElX: -0.95, rShX: -0.25, rElX: -0.95 },
};

export function isPose(value: string): value is Pose {
  return (poseNames as readonly string[]).includes(value);
}

/** Adds the idle motion of `pose` at motion time `t`, scaled by its weight `w`, to `out`. */
export function idleMotion(pose: Pose, t: number, w: number, out: Channels): void {
  switch (pose) {
    case "sitting": {
      const a = Math.sin(1.6 * t);
      out.rootY += w * 0.004 * a;
      out.neckX += w * 0.015 * a;
      out.lShX += w * 0.02 * a;
      out.rShX += w * 0.02 * a;
      return;
    }
    case "sitting-typing":
      out.lElX += w * 0.09 * Math.sin(15 * t);
      out.rElX += w * 0.09 * Math.sin(15 * t + 0.85 * Math.PI);
      out.lShX += w * 0.03 * Math.sin(7.5 * t + 1);
      out.rShX += w * 0.03 * Math.sin(7.5 * t + 2.4);
      out.neckZ += w * 0.04 * Math.sin(0.7 * t);
      out.rootY += w * 0.003 * Math.sin(1.6 * t);
      return;
    case "sitting-thinking":
      out.neckZ += w * 0.04 * Math.sin(0.5 * t);
      out.neckX += w * 0.03 * Math.sin(0.37 * t);
      out.rootY += w * 0.004 * Math.sin(1.4 * t);
      return;
    case "standing": {
      const a = Math.sin(1.6 * t);
      out.rootY += w * 0.005 * a;
      out.neckX += w * 0.015 * a;
      out.lShZ += w * 0.03 * (0.5 * a + 0.5);
      out.rShZ -= w * 0.03 * (0.5 * a + 0.5);
      return;
    }
    case "walking": {
      const l = Math.sin(7.5 * t);
      const d = Math.sin(7.5 * t + halfPi);
      out.lHipX += w * 0.5 * l;
      out.rHipX -= w * 0.5 * l;
      out.lKneeX += w * 0.7 * Math.max(0, -d);
      out.rKneeX += w * 0.7 * Math.max(0, d);
      out.lShX -= w * 0.55 * l;
      out.rShX += w * 0.55 * l;
      out.rootY += w * 0.035 * Math.abs(l);
      out.spineX += w * 0.04;
      out.neckZ += w * 0.03 * l;
      return;
    }
    case "sleeping": {
      const a = Math.sin(0.9 * t);
      out.rootY += w * 0.007 * a;
      out.spineX += w * 0.02 * a;
      out.neckX += w * 0.04 * a;
      return;
    }
  }
}

/** The blend state of one figure: where its channels are heading from, and how much of each pose's idle motion shows. */
export interface PoseBlend {
  base: Channels;
  weights: Record<Pose, number>;
  out: Channels;
}

export function startBlend(pose: Pose): PoseBlend {
  const weights = Object.fromEntries(poseNames.map((name) => [name, name === pose ? 1 : 0])) as Record<Pose, number>;
  return { base: { ...poseTable[pose] }, weights, out: { ...poseTable[pose] } };
}

export const largestFrameStep = 0.1;

/**
 * One frame of blending towards `pose`: channels and idle weights close in
 * with the time constant 1/7 s; a pose whose weight is below 0.001 adds no
 * motion. Writes the result into `blend.out` and returns it.
 */
export function stepBlend(blend: PoseBlend, pose: Pose, frameStep: number, motionTime: number): Channels {
  const dt = Math.min(Math.max(frameStep, 0), largestFrameStep);
  const k = 1 - Math.exp(-7 * dt);
  const target = poseTable[pose];
  for (const channel of jointChannels) {
    blend.base[channel] += (target[channel] - blend.base[channel]) * k;
    blend.out[channel] = blend.base[channel];
  }
  for (const name of poseNames) {
    blend.weights[name] += ((name === pose ? 1 : 0) - blend.weights[name]) * k;
    if (blend.weights[name] >= 0.001) idleMotion(name, motionTime, blend.weights[name], blend.out);
  }
  return blend.out;
}

/** Below this a blend's channels and idle weights count as arrived. */
const settledWithin = 1e-3;

/** Whether the blend has arrived at `pose`: its channels at the pose's values and only the pose's idle motion left. */
export function blendSettled(blend: PoseBlend, pose: Pose): boolean {
  const target = poseTable[pose];
  for (const channel of jointChannels) if (Math.abs(target[channel] - blend.base[channel]) > settledWithin) return false;
  for (const name of poseNames) if (Math.abs((name === pose ? 1 : 0) - blend.weights[name]) > settledWithin) return false;
  return true;
}
