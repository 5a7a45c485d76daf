import { box, cylinder, icosahedron } from "../geometries";
import { palette } from "../palette";
import { part, placeParts, type PartSpec } from "./partSpec";

// The furniture of the storeys as lists of parts, so that a storey can merge
// all its still pieces into a few draw calls (see MergedParts). Every part
// casts shadows unless it says otherwise.

export function chairParts(color = "#4A5560"): PartSpec[] {
  return [
    part(box(0.5, 0.08, 0.48), color, { position: [0, 0.42, 0], receive: true }),
    part(box(0.48, 0.5, 0.07), color, { position: [0, 0.76, -0.27] }),
    part(cylinder(0.035, 0.035, 0.36, 8), palette.metal, { position: [0, 0.23, 0] }),
    part(cylinder(0.26, 0.28, 0.06, 10), palette.metal, { position: [0, 0.03, 0], receive: true }),
  ];
}

export function deskParts(): PartSpec[] {
  return [
    part(box(1.4, 0.06, 0.7), palette.wood, { position: [0, 0.72, 0], receive: true }),
    part(box(0.07, 0.69, 0.6), palette.woodDark, { position: [0.63, 0.345, 0] }),
    part(box(0.07, 0.69, 0.6), palette.woodDark, { position: [-0.63, 0.345, 0] }),
  ];
}

export function keyboardParts(): PartSpec[] {
  return [part(box(0.44, 0.024, 0.15), "#E6E2D8", { position: [0, 0.012, 0], receive: true })];
}

/** The monitor's foot, neck and body; its screen and status light change with the agent and are drawn by `MonitorScreen`. */
export function monitorFrameParts(): PartSpec[] {
  return [
    part(box(0.22, 0.03, 0.16), palette.dark, { position: [0, 0.015, 0] }),
    part(box(0.04, 0.2, 0.04), palette.dark, { position: [0, 0.12, 0.02] }),
    part(box(0.62, 0.38, 0.04), palette.dark, { position: [0, 0.36, 0] }),
  ];
}

/** Where a workstation's desk and, on it, the monitor and keyboard stand, from the seat spot. */
export const workstationLayout = {
  desk: [0, 0, 0.55],
  monitor: { position: [-0.42, 0.75, 0.1], turnY: -0.55 },
  keyboard: [0, 0.75, -0.25],
} as const;

/** A chair at the seat spot and, 0.55 in front of it, a desk with the monitor turned towards the chair and a keyboard. */
export function workstationParts(): PartSpec[] {
  const { desk, monitor, keyboard } = workstationLayout;
  const onDesk = [
    ...deskParts(),
    ...placeParts(monitorFrameParts(), monitor.position, monitor.turnY),
    ...placeParts(keyboardParts(), keyboard),
  ];
  return [...chairParts(), ...placeParts(onDesk, desk)];
}

export function coffeeTableParts(): PartSpec[] {
  const machine = [
    part(box(0.24, 0.34, 0.22), palette.dark, { position: [0, 0.17, 0] }),
    part(cylinder(0.07, 0.06, 0.14, 10), "#9FC4D8", { position: [0, 0.1, 0.07], extras: { transparent: true, opacity: 0.7 } }),
    part(box(0.03, 0.03, 0.01), palette.error, {
      position: [0.08, 0.28, 0.115],
      extras: { emissive: palette.error, emissiveIntensity: 0.8 },
      cast: false,
    }),
  ];
  return [
    part(cylinder(0.45, 0.45, 0.05, 12), palette.wood, { position: [0, 1.05, 0], receive: true }),
    part(cylinder(0.05, 0.05, 1.02, 8), palette.metal, { position: [0, 0.52, 0] }),
    part(cylinder(0.3, 0.3, 0.04, 12), palette.metal, { position: [0, 0.02, 0], cast: false, receive: true }),
    ...placeParts(machine, [-0.12, 1.075, -0.1]),
    part(cylinder(0.04, 0.035, 0.08, 8), palette.selection, { position: [0.2, 1.11, 0.1] }),
    part(cylinder(0.04, 0.035, 0.08, 8), palette.wall, { position: [0.12, 1.11, 0.25] }),
  ];
}

export function plantParts(): PartSpec[] {
  return [
    part(cylinder(0.22, 0.17, 0.44, 8), palette.pot, { position: [0, 0.22, 0], receive: true }),
    part(icosahedron(0.26), palette.plant, { position: [0, 0.78, 0] }),
    part(icosahedron(0.2), palette.plantDark, { position: [0.16, 0.62, 0.06] }),
    part(icosahedron(0.2), palette.plant, { position: [-0.14, 0.66, -0.06] }),
    part(icosahedron(0.17), palette.plantDark, { position: [0.02, 0.98, -0.04] }),
  ];
}
