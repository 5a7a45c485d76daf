import { describe, expect, it } from "vitest";
import { activeFloorsByLevel, floorPosition } from "./floors";
import { makeFloor } from "./testFixtures";

const floors = {
  top: makeFloor({ id: "top", level: 5 }),
  old: makeFloor({ id: "old", level: 1, status: "archived" }),
  twinA: makeFloor({ id: "twinA", level: 2 }),
  low: makeFloor({ id: "low", level: 0 }),
  twinB: makeFloor({ id: "twinB", level: 2 }),
};

describe("floor order", () => {
  it("keeps active floors, lowest first, equal levels in map order", () => {
    expect(activeFloorsByLevel(floors).map((f) => f.id)).toEqual(["low", "twinA", "twinB", "top"]);
  });

  it.each([
    ["low", 1],
    ["twinB", 3],
    ["top", 4],
    ["old", undefined],
    ["nobody", undefined],
    ["", undefined],
    [null, undefined],
  ])("floorPosition(%j) → %j", (id, position) => {
    expect(floorPosition(floors, id)).toBe(position);
  });
});
