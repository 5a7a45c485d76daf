import { afterEach, describe, expect, it, vi } from "vitest";
import { floorColors, shownFloorColor } from "./floorColor";
import { createAppStore } from "./store";
import { makeFloor, ts } from "./testFixtures";

afterEach(() => vi.restoreAllMocks());

describe("the colour a floor is shown in", () => {
  it.each([
    ["#7F77DD", "#7F77DD"],
    ["#7f77dd", "#7f77dd"],
    ["#12345", floorColors[0]],
    ["#1234567", floorColors[0]],
    ["red", floorColors[0]],
    ["#GGGGGG", floorColors[0]],
    [" #7F77DD", floorColors[0]],
    ["", floorColors[0]],
  ])("%j → %j", (color, shown) => {
    expect(shownFloorColor({ color })).toBe(shown);
  });
});

describe("a floor colour that is not #RRGGBB", () => {
  const floorEvent = (type: "floor.created" | "floor.updated", color: string, name = "Tienda") => ({
    type,
    ts,
    floor: makeFloor({ id: "f1", name, color }),
  });
  const snapshot = (color: string) => ({
    type: "snapshot",
    ts,
    snapshot: { floors: [makeFloor({ id: "f1", color }), makeFloor({ id: "f2", color: "#12345" })], agents: [], messages: [], approvals: [] },
  });

  it("is kept as the backend sent it, with one warning per colour that arrives, not per event that repeats it", () => {
    const store = createAppStore({ enabled: false, volume: 0.5, ambient: true });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    store.getState().applyEvent(floorEvent("floor.created", "red"));
    expect(store.getState().floors.f1.color).toBe("red");
    expect(warn).toHaveBeenCalledTimes(1);
    expect(String(warn.mock.calls[0][0])).toContain('f1 ("red")');

    store.getState().applyEvent(floorEvent("floor.updated", "red", "Tienda nueva"));
    store.getState().applyEvent({ type: "floor.archived", ts, floorId: "f1" });
    expect(warn).toHaveBeenCalledTimes(1);

    // A snapshot that brings two new ones says so in one warning; sent again, it says nothing.
    store.getState().applyEvent(snapshot("#abc"));
    store.getState().applyEvent(snapshot("#abc"));
    expect(warn).toHaveBeenCalledTimes(2);
    expect(String(warn.mock.calls[1][0])).toContain('f1 ("#abc"), f2 ("#12345")');

    // Mended and broken again: a new warning.
    store.getState().applyEvent(floorEvent("floor.updated", "#1D9E75"));
    store.getState().applyEvent(floorEvent("floor.updated", "azul"));
    expect(warn).toHaveBeenCalledTimes(3);
  });
});
