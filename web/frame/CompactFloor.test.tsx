import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { floorColors } from "../core/floorColor";
import { initialStoreData } from "../core/state";
import { appStore } from "../core/store";
import { makeFloor } from "../core/testFixtures";
import { CompactFloor } from "./CompactFloor";
import { mount, type Mounted } from "./testing";

let view: Mounted | undefined;
beforeEach(() => appStore.setState(initialStoreData({ enabled: false, volume: 0.5, ambient: true })));
afterEach(() => {
  view?.unmount();
  view = undefined;
});

/** The colour a browser draws for a CSS colour text, to compare what the dot shows. */
function drawn(color: string): string {
  const probe = document.createElement("span");
  probe.style.background = color;
  return probe.style.backgroundColor;
}

describe("a compact floor's dot", () => {
  it.each([
    ["#7F77DD", "#7F77DD"],
    ["#12345", floorColors[0]],
    ["red", floorColors[0]],
  ])("of a floor coloured %j is drawn in %j", (color, shown) => {
    view = mount(<CompactFloor floor={makeFloor({ id: "f1", color })} />);
    const dot = view.container.querySelector<HTMLElement>(".compact-floor-dot")!;
    expect(dot.style.backgroundColor).toBe(drawn(shown));
  });
});
