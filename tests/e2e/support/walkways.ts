// The walkable lines of a storey: the aisle, each desk's lane and row
// stretch, and the approaches of the coffee point and the elevator.
const aisleZ = -0.65;
const deskSpots = [
  { x: -3.6, z: -2.4 },
  { x: -1.2, z: -2.4 },
  { x: 1.2, z: -2.4 },
  { x: -3.6, z: 0.6 },
  { x: -1.2, z: 0.6 },
  { x: 1.2, z: 0.6 },
];

const near = (a: number, b: number) => Math.abs(a - b) < 1e-3;
const between = (v: number, a: number, b: number) => v >= Math.min(a, b) - 1e-3 && v <= Math.max(a, b) + 1e-3;

export function onWalkway({ x, z }: { x: number; z: number }): boolean {
  return (
    near(z, aisleZ) ||
    deskSpots.some((d) => (near(x, d.x + 1.2) && between(z, d.z, aisleZ)) || (near(z, d.z) && between(x, d.x, d.x + 1.2))) ||
    (near(x, 4.4) && between(z, aisleZ, -1.75)) ||
    (near(x, -5.1) && between(z, aisleZ, -2))
  );
}
