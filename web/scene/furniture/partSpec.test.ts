import { describe, expect, it } from "vitest";
import { Box3, Vector3, type BufferAttribute, type BufferGeometry } from "three";
import { box, icosahedron } from "../geometries";
import { batchParts, part, placeParts } from "./partSpec";
import { workstationParts } from "./pieces";

function bounds(geometry: BufferGeometry): Box3 {
  return new Box3().setFromBufferAttribute(geometry.getAttribute("position") as BufferAttribute);
}

describe("batchParts", () => {
  it("gives one batch per material and shadow setting, in the order they first appear", () => {
    const batches = batchParts([
      part(box(1, 1, 1), "#AA0000", { position: [0, 0, 0] }),
      part(box(1, 1, 1), "#0000AA", { position: [2, 0, 0] }),
      part(box(1, 1, 1), "#aa0000", { position: [4, 0, 0] }),
      part(box(1, 1, 1), "#AA0000", { position: [6, 0, 0], receive: true }),
      part(box(1, 1, 1), "#AA0000", { position: [8, 0, 0], extras: { transparent: true, opacity: 0.5 } }),
    ]);
    expect(batches.map(({ color, cast, receive, extras }) => ({ color, cast, receive, opacity: extras.opacity }))).toEqual([
      { color: "#AA0000", cast: true, receive: false, opacity: undefined },
      { color: "#0000AA", cast: true, receive: false, opacity: undefined },
      { color: "#AA0000", cast: true, receive: true, opacity: undefined },
      { color: "#AA0000", cast: true, receive: false, opacity: 0.5 },
    ]);
    // Two unit boxes of 24 corners each, spanning x -0.5..4.5.
    const [red] = batches;
    expect(red.geometry.getAttribute("position").count).toBe(48);
    expect(red.geometry.index?.count).toBe(72);
    const extent = bounds(red.geometry);
    expect(extent.min.x).toBeCloseTo(-0.5, 6);
    expect(extent.max.x).toBeCloseTo(4.5, 6);
  });

  it("merges shapes with and without an index, turning positions and normals with their placement", () => {
    const [batch] = batchParts(
      placeParts([part(box(2, 0.2, 0.2), "#fff", { position: [1, 0, 0] }), part(icosahedron(0.1), "#fff", { position: [0, 1, 0] })], [0, 0, 0], Math.PI / 2),
    );
    const extent = bounds(batch.geometry);
    // Turned a quarter about y, the bar that ran along +x now runs along -z.
    expect(extent.min.z).toBeCloseTo(-2, 6);
    expect(extent.max.x).toBeCloseTo(0.1, 6);
    expect(extent.max.y).toBeCloseTo(1.1, 1);
    const normal = new Vector3().fromBufferAttribute(batch.geometry.getAttribute("normal") as BufferAttribute, 0);
    expect(normal.length()).toBeCloseTo(1, 6);
    expect(Object.keys(batch.geometry.attributes).sort()).toEqual(["normal", "position"]);
  });
});

describe("workstation parts", () => {
  it("put a workstation's desk 0.55 in front of its chair, under the monitor frame and keyboard", () => {
    const batches = batchParts(workstationParts());
    const deskTop = batches.find((batch) => batch.color === "#D9B98C")!;
    const extent = bounds(deskTop.geometry);
    expect(extent.min.z).toBeCloseTo(0.2, 6);
    expect(extent.max.z).toBeCloseTo(0.9, 6);
    expect(extent.max.y).toBeCloseTo(0.75, 6);
    const monitor = bounds(batches.find((batch) => batch.color === "#2C2C2A")!.geometry);
    expect(monitor.min.y).toBeCloseTo(0.75, 6);
    expect(monitor.max.y).toBeCloseTo(0.75 + 0.55, 6);
  });
});
