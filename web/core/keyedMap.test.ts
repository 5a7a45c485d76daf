import { describe, expect, it } from "vitest";
import { appended } from "./appendList";
import {
  changedKeys,
  emptyMap,
  heldValue,
  mapOfEntries,
  sharedFrom,
  valuesOf,
  withEntry,
  withoutEntry,
  type KeyedMap,
} from "./keyedMap";

const inheritedNames = ["constructor", "toString", "__proto__", "valueOf", "hasOwnProperty"];

function bigMap(size = sharedFrom + 10): KeyedMap<number> {
  return mapOfEntries(Array.from({ length: size }, (_, i) => [`k${i}`, i] as const));
}

describe("keyed maps", () => {
  it.each([
    ["small", () => emptyMap<number>()],
    ["shared", () => bigMap()],
  ])("a %s map holds the names of inherited members as ordinary keys", (_, make) => {
    let map = make();
    for (const name of inheritedNames) {
      expect(heldValue(map, name)).toBeUndefined();
      expect(name in map).toBe(false);
    }
    inheritedNames.forEach((name, i) => (map = withEntry(map, name, 1000 + i)));
    inheritedNames.forEach((name, i) => {
      expect(map[name]).toBe(1000 + i);
      expect(Object.hasOwn(map, name)).toBe(true);
    });
    expect(Object.keys(map)).toEqual(expect.arrayContaining(inheritedNames));
    expect(Object.getPrototypeOf(map)).toBeNull();
    map = withoutEntry(map, "__proto__");
    expect(heldValue(map, "__proto__")).toBeUndefined();
    expect(map.constructor).toBe(1000);
  });

  it("keeps every earlier version of a shared map as it was, whatever order versions are read in", () => {
    const versions: KeyedMap<number>[] = [bigMap()];
    const expected: Record<string, number>[] = [{ ...versions[0] }];
    for (let i = 0; i < 50; i++) {
      const last = versions[versions.length - 1];
      const next = i % 5 === 4 ? withoutEntry(last, `k${i}`) : withEntry(last, `k${i % 7}`, -i - 1);
      versions.push(next);
      const plain = { ...expected[expected.length - 1] };
      if (i % 5 === 4) delete plain[`k${i}`];
      else plain[`k${i % 7}`] = -i - 1;
      expected.push(plain);
    }
    // A branch from an old version does not disturb the versions after it.
    const branch = withEntry(versions[10], "branch", 1);
    for (const index of [0, 50, 25, 49, 1, 10, 50]) {
      expect({ ...versions[index] }, `version ${index}`).toEqual(expected[index]);
    }
    expect(branch.branch).toBe(1);
    expect("branch" in versions[10]).toBe(false);
    expect([...valuesOf(versions[3])].sort((a, b) => a - b)).toEqual(Object.values(expected[3]).sort((a, b) => a - b));
  });

  it("reads a shared map like a plain record and refuses writes", () => {
    const map = withEntry(bigMap(), "extra", 7);
    expect(Object.keys(map)).toHaveLength(sharedFrom + 11);
    expect(Object.entries(map)).toContainEqual(["extra", 7]);
    expect(JSON.parse(JSON.stringify(map)).extra).toBe(7);
    expect(map.missing).toBeUndefined();
    expect(withEntry(map, "extra", 7)).toBe(map);
    expect(withoutEntry(map, "missing")).toBe(map);
    expect(() => {
      (map as Record<string, number>).extra = 8;
    }).toThrow(TypeError);
    expect(() => delete (map as Record<string, number>).extra).toThrow(TypeError);
    expect(map.extra).toBe(7);
  });
});

describe("the keys changed between two versions of a shared map", () => {
  // Versions 0 to 6: k1 changed, k2 changed, k3 taken out, k1 changed back, k4 added, k2 changed.
  function history(): KeyedMap<number>[] {
    const versions = [bigMap()];
    const steps: ((map: KeyedMap<number>) => KeyedMap<number>)[] = [
      (map) => withEntry(map, "k1", -1),
      (map) => withEntry(map, "k2", -2),
      (map) => withoutEntry(map, "k3"),
      (map) => withEntry(map, "k1", 1),
      (map) => withEntry(map, "new", 4),
      (map) => withEntry(map, "k2", 22),
    ];
    for (const step of steps) versions.push(step(versions[versions.length - 1]));
    return versions;
  }

  it.each([
    [0, 0, []],
    [0, 1, ["k1"]],
    [0, 6, ["k1", "k2", "k3", "new"]],
    [2, 5, ["k1", "k3", "new"]],
    [5, 2, ["k1", "k3", "new"]],
    [6, 0, ["k1", "k2", "k3", "new"]],
  ])("from version %i to %i: %j, whichever version was read last", (older, newer, keys) => {
    for (const readLast of [0, 3, 6]) {
      const versions = history();
      void heldValue(versions[readLast], "k0");
      expect([...changedKeys(versions[older], versions[newer], 10)!].sort()).toEqual(keys);
    }
  });

  it("names every key whose value differs, along a long run read in any order", () => {
    const versions = [bigMap()];
    for (let i = 0; i < 80; i++) {
      const last = versions[versions.length - 1];
      versions.push(i % 9 === 4 ? withoutEntry(last, `k${i % 13}`) : withEntry(last, `k${(i * 7) % 23}`, i));
    }
    for (const [older, newer, readLast] of [
      [10, 70, 40],
      [70, 10, 0],
      [33, 34, 80],
      [0, 80, 5],
    ]) {
      void heldValue(versions[readLast], "k0");
      const keys = changedKeys(versions[older], versions[newer], 100)!;
      const a = versions[older];
      const b = versions[newer];
      const differing = new Set([...Object.keys(a), ...Object.keys(b)].filter((key) => heldValue(a, key) !== heldValue(b, key)));
      for (const key of differing) expect(keys.has(key), `${key} between versions ${older} and ${newer}`).toBe(true);
    }
  });

  it("knows nothing of small maps, of two different maps, or beyond its limit", () => {
    const small = mapOfEntries([["a", 1]]);
    expect(changedKeys(small, withEntry(small, "a", 2), 10)).toBeUndefined();
    expect(changedKeys(bigMap(), bigMap(), 10)).toBeUndefined();
    const versions = history();
    expect(changedKeys(versions[0], versions[6], 5)).toBeUndefined();
    expect(changedKeys(versions[0], versions[6], 6)?.size).toBe(4);
  });
});

describe("append-only lists", () => {
  it("gives a new list per item and keeps every earlier list as it was, also after a branch", () => {
    const first = appended([] as number[], 0);
    let list = first;
    const versions = [first];
    for (let i = 1; i < 10; i++) versions.push((list = appended(list, i)));
    const branch = appended(versions[4], 99);
    const after = appended(list, 10);
    expect(versions[4]).toEqual([0, 1, 2, 3, 4]);
    expect([...versions[4]]).toEqual([0, 1, 2, 3, 4]);
    expect(branch).toEqual([0, 1, 2, 3, 4, 99]);
    expect(after).toHaveLength(11);
    expect(versions[9].at(-1)).toBe(9);
    expect(versions[9][10]).toBeUndefined();
    expect(Array.isArray(after)).toBe(true);
    expect(after.filter((n) => n % 2 === 0)).toEqual([0, 2, 4, 6, 8, 10]);
    expect(versions[2].map((n) => n * 10)).toEqual([0, 10, 20]);
    expect(JSON.stringify(versions[2])).toBe("[0,1,2]");
    expect(Object.keys(versions[2])).toEqual(["0", "1", "2"]);
  });

  it("refuses changes in place", () => {
    const list = appended(appended([] as number[], 1), 2) as number[];
    expect(() => list.push(3)).toThrow(TypeError);
    expect(() => list.sort()).toThrow(TypeError);
    expect(() => {
      list[0] = 5;
    }).toThrow(TypeError);
    expect(list).toEqual([1, 2]);
  });
});
