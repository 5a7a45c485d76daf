import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import * as THREE from "three";
import { describe, expect, it } from "vitest";
import * as catalogue from "./threeCatalogue";

const webRoot = path.resolve(import.meta.dirname, "..");

function componentFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) return componentFiles(full);
    return entry.name.endsWith(".tsx") && !entry.name.endsWith(".test.tsx") ? [full] : [];
  });
}

const className = (element: string) => element[0].toUpperCase() + element.slice(1);

describe("the canvas catalogue", () => {
  it("holds every three.js class that a component draws as an element", () => {
    const drawn = new Set<string>();
    for (const file of componentFiles(webRoot)) {
      for (const [, element] of readFileSync(file, "utf8").matchAll(/<([a-z][A-Za-z0-9]*)\b/g)) {
        if (Object.hasOwn(THREE, className(element))) drawn.add(className(element));
      }
    }
    expect(drawn.size).toBeGreaterThan(0);
    const missing = [...drawn].filter((name) => !Object.hasOwn(catalogue, name));
    expect(missing, "elements the canvas would not know").toEqual([]);
  });
});
