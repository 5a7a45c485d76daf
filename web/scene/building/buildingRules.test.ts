import { describe, expect, it } from "vitest";
import { makeAgent, makeVisitor } from "../../core/testFixtures";
import { agentsByFloor, cabinStep, shaftLayout, storeyDim, visitorsByStorey } from "./buildingLayout";
import { cameraGoal, cameraPosition, easeOutCubic, viewKey } from "./cameraGoal";

describe("elevator", () => {
  it("spans the whole stack in the cut view and one storey in the floor view", () => {
    expect(shaftLayout(0, null, 0)).toEqual({ base: 0, height: 5.2, stops: [0], cabinTarget: 0 });
    expect(shaftLayout(3, null, 2)).toEqual({ base: 0, height: 14.2, stops: [0, 3, 6, 9], cabinTarget: 6 });
    // The cabin never leaves its shaft: bound for a storey the shaft does not reach, it waits at the nearest stop.
    expect(shaftLayout(3, 2, 3)).toEqual({ base: 6, height: 2.4, stops: [0], cabinTarget: 0 });
    expect(shaftLayout(3, 2, 1).cabinTarget).toBe(0);
    expect(shaftLayout(3, null, 7).cabinTarget).toBe(9);
    expect(shaftLayout(3, null, -1).cabinTarget).toBe(0);
  });

  it("sends the cabin from the lobby to height 9 at 3 times the distance per second, settling exactly", () => {
    expect(cabinStep(0, 9, 1 / 60)).toBeCloseTo(27 / 60, 10);
    expect(cabinStep(0, 9, 0.5)).toBeCloseTo(2.7, 10);
    expect(cabinStep(8.99, 9, 0.1)).toBe(9);
    expect(cabinStep(9.1, 9, 0.01)).toBeCloseTo(9.096, 10);
    let y = 0;
    let frames = 0;
    while (y !== 9 && frames < 1000) {
      const next = cabinStep(y, 9, 1 / 60);
      expect(next).toBeGreaterThan(y);
      expect(next).toBeLessThanOrEqual(9);
      y = next;
      frames += 1;
    }
    expect(y).toBe(9);
  });
});

describe("stack", () => {
  it("groups agents by floor in store order", () => {
    const agents = [makeAgent({ id: "a", floorId: "f2" }), makeAgent({ id: "b", floorId: "f1" }), makeAgent({ id: "c", floorId: "f2" })];
    expect([...agentsByFloor(agents)].map(([floor, list]) => [floor, list.map((a) => a.id)])).toEqual([
      ["f2", ["a", "c"]],
      ["f1", ["b"]],
    ]);
  });

  it("puts visitors on their active floor, sorted by id, and the rest in the lobby", () => {
    const visitors = [makeVisitor({ id: "b", floorId: "f1" }), makeVisitor({ id: "a", floorId: "f1" }), makeVisitor({ id: "c", floorId: "gone" }), makeVisitor({ id: "d" })];
    const groups = visitorsByStorey(visitors, new Set(["f1"]));
    expect(groups.get("f1")?.map((v) => v.id)).toEqual(["a", "b"]);
    expect(groups.get(null)?.map((v) => v.id)).toEqual(["c", "d"]);
  });

  it.each([
    ["f1", false, null, 0],
    ["f1", false, "f1", 0],
    ["f2", false, "f1", 0.6],
    ["f2", false, "nowhere", 0.6],
    ["f2", true, "f1", 0],
  ] as const)("fades %s (floor view %s, selected %s) to %s", (floorId, floorView, selected, dim) => {
    expect(storeyDim(floorId, floorView, selected)).toBe(dim);
  });
});

describe("camera", () => {
  it("frames the cut view of an empty building and the floor view of a storey", () => {
    expect(cameraGoal(null, 0, 1440, 900)).toEqual({ target: { x: 0, y: 2.5, z: 0 }, elevation: 9, zoom: Math.min(1440 / 17, 900 / 10.18) });
    expect(cameraGoal(null, 3, 1440, 900).zoom).toBeCloseTo(Math.min(1440 / 17, 900 / 19.09), 10);
    expect(cameraGoal(2, 3, 1440, 900)).toEqual({ target: { x: 0, y: 6.8, z: 0 }, elevation: 35, zoom: 90 });
  });

  it("keys the view by the shown floor or the number of floors", () => {
    expect(viewKey(2, "f2", 3)).toBe("floor:f2");
    expect(viewKey(null, "f2", 3)).toBe("cut:3");
  });

  it("starts where the building is seen from the open corner", () => {
    const [x, y, z] = cameraPosition({ target: { x: 0, y: 0, z: 0 }, elevation: 9, zoom: 40 }, Math.PI / 4);
    expect([x, y, z].map((v) => Math.round(v * 100) / 100)).toEqual([27.94, 6.26, 27.94]);
  });

  it("eases out", () => {
    expect([0, 0.5, 1].map(easeOutCubic)).toEqual([0, 0.875, 1]);
  });
});
