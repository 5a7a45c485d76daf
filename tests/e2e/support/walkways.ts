// The walkable lines of a storey: the aisle, each desk's lane and row
// stretch, the ways in to the places around the coffee table, and the
// elevator's approach.
const aisleZ = -0.65;
const deskSpots = [
  { x: -3.6, z: -2.4 },
  { x: -1.2, z: -2.4 },
  { x: 1.2, z: -2.4 },
  { x: -3.6, z: 0.6 },
  { x: -1.2, z: 0.6 },
  { x: 1.2, z: 0.6 },
];

// Around the table at (4.4, -2.6): straight in from the aisle to the place
// in front and the two front sides; the back sides and the place behind the
// table come in by a lane 1.3 beside the table, then across.
const s60 = 0.85 * Math.sin(Math.PI / 3);
const coffeeLines: { x: [number, number]; z: [number, number] }[] = [
  { x: [4.4, 4.4], z: [aisleZ, -1.75] },
  { x: [4.4 + s60, 4.4 + s60], z: [aisleZ, -2.175] },
  { x: [4.4 - s60, 4.4 - s60], z: [aisleZ, -2.175] },
  { x: [5.7, 5.7], z: [aisleZ, -3.45] },
  { x: [3.1, 3.1], z: [aisleZ, -3.025] },
  { x: [4.4 + s60, 5.7], z: [-3.025, -3.025] },
  { x: [3.1, 4.4 - s60], z: [-3.025, -3.025] },
  { x: [4.4, 5.7], z: [-3.45, -3.45] },
];

const near = (a: number, b: number) => Math.abs(a - b) < 1e-3;
const between = (v: number, a: number, b: number) => v >= Math.min(a, b) - 1e-3 && v <= Math.max(a, b) + 1e-3;

export function onWalkway({ x, z }: { x: number; z: number }): boolean {
  return (
    near(z, aisleZ) ||
    deskSpots.some((d) => (near(x, d.x + 1.2) && between(z, d.z, aisleZ)) || (near(z, d.z) && between(x, d.x, d.x + 1.2))) ||
    coffeeLines.some((line) => between(x, ...line.x) && between(z, ...line.z) && (line.x[0] === line.x[1] || line.z[0] === line.z[1])) ||
    (near(x, -5.1) && between(z, aisleZ, -2))
  );
}
