import { afterEach, describe, expect, it } from "vitest";
import { shellGlobalName } from "../bridge/shell";
import { defaultBaseDir, exampleExportPath, exampleFolder } from "./baseFolder";
import { loadSimulatorWorld } from "./sim/worldStore";
import { memoryStorage } from "./sim/testing";
import { seedWorld } from "./sim/worlds";

function insideShell(home: string | undefined) {
  (globalThis as Record<string, unknown>)[shellGlobalName] = {
    label: "main",
    home,
    invoke: async () => null,
    listen: () => () => undefined,
  };
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>)[shellGlobalName];
});

describe("the default base folder", () => {
  it.each([
    ["in a browser", null, "C:\\dev", "C:\\dev\\cliente", "~/…/NIRAL/exportaciones/niral-…"],
    ["in the shell", "/home/ana", "/home/ana/dev", "/home/ana/dev/cliente", "/home/ana/…/NIRAL/exportaciones/niral-…"],
    ["in the shell, home with a trailing slash", "/home/ana/", "/home/ana/dev", "/home/ana/dev/cliente", "/home/ana/…/NIRAL/exportaciones/niral-…"],
    ["in a shell that gave no home", "", "C:\\dev", "C:\\dev\\cliente", "~/…/NIRAL/exportaciones/niral-…"],
  ])("%s", (_, home, base, example, exported) => {
    if (home !== null) insideShell(home);
    expect(defaultBaseDir()).toBe(base);
    expect(exampleFolder("cliente")).toBe(example);
    expect(exampleExportPath()).toBe(exported);
  });

  it("places the simulator's first floors under it, while a stored world keeps its folders", () => {
    insideShell("/home/ana");
    expect(seedWorld().floors.map((floor) => floor.rootPath)).toEqual([
      "/home/ana/dev/velkop",
      "/home/ana/dev/lomar",
      "/home/ana/dev/quesca",
    ]);
    expect(seedWorld().agents.every((agent) => agent.allowedPaths[0].startsWith("/home/ana/dev/"))).toBe(true);
    const stored = seedWorld("C:\\dev");
    const world = loadSimulatorWorld(memoryStorage(stored), false);
    expect(world.floors.map((floor) => floor.rootPath)).toEqual(["C:\\dev\\velkop", "C:\\dev\\lomar", "C:\\dev\\quesca"]);
  });
});
