import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { builtInRoleList, builtInRoles } from "../roles";
import { defaultEconomySettings } from "../economy";
import { firstFreeDesk, floorSlug, perfWorld, seedWorld } from "./worlds";
import { loadSimulatorWorld, saveSimulatorWorld, worldStorageKey } from "./worldStore";
import { createPageState } from "./pageState";
import { createSimulator } from "./simulator";
import { harness, memoryStorage, storedWorld, testStart, twoAgentWorld } from "./testing";

beforeEach(() => {
  vi.useFakeTimers({ now: testStart });
});
afterEach(() => {
  vi.useRealTimers();
});

describe("a fresh start", () => {
  it("emits floors, economy settings, roles, capital entries and agents, in that order", () => {
    const h = harness({ storage: memoryStorage() });
    h.sim.start();

    const summary = h.events.map((event) => {
      switch (event.type) {
        case "floor.created":
          return `floor ${event.floor.id}`;
        case "role.updated":
          return `role ${event.role.key}`;
        case "economy.entry":
          return `capital ${event.entry.account} ${event.entry.amount} ${event.entry.note}`;
        case "agent.created":
          return `agent ${event.agent.id} ${event.agent.state}`;
        default:
          return event.type;
      }
    });
    expect(summary).toEqual([
      "floor floor-velkop",
      "floor floor-lomar",
      "floor floor-quesca",
      "economy.settings",
      ...builtInRoleList.map((role) => `role ${role.key}`),
      "capital building 1000 Capital inicial del calvorna",
      "capital floor-velkop 1000 Capital inicial de Velkop",
      "capital floor-lomar 1000 Capital inicial de Lomar",
      "capital floor-quesca 1000 Capital inicial de Quesca",
      ...seedWorld().agents.map((agent) => `agent ${agent.id} idle`),
    ]);
    expect(h.of("economy.settings")[0].settings).toEqual(defaultEconomySettings);
    expect(h.of("role.updated").map((event) => event.role)).toEqual(builtInRoleList.map((r) => builtInRoles[r.key]));
    expect(h.events.every((event) => event.ts === testStart.toISOString())).toBe(true);
    h.sim.stop();
  });

  it("seeds three floors of 4, 3 and 3 agents with their presets and role prompts", () => {
    const world = seedWorld();
    const perFloor = world.floors.map((floor) => world.agents.filter((a) => a.floorId === floor.id).length);
    expect(perFloor).toEqual([4, 3, 3]);
    expect(world.floors.map((floor) => floor.slug)).toEqual(["velkop", "lomar", "quesca"]);
    const sol = world.agents.find((agent) => agent.name === "Sol");
    expect(sol?.model).toEqual({ provider: "ollama", model: "llama3.1:8b" });
    expect(sol?.permissions.writeFiles).toBe("auto");
    expect(sol?.systemPrompt).toBe(builtInRoles.support.prompt);
    const ana = world.agents[0];
    expect(ana.permissions).toEqual({
      readFiles: "auto",
      writeFiles: "deny",
      runCommands: "deny",
      network: "ask",
      outsideAllowedPaths: "deny",
    });
    expect(ana.allowedPaths).toEqual(["C:\\dev\\velkop"]);
  });

  it("books capital once per page: a second simulator in the same page books nothing", () => {
    const first = harness({ storage: memoryStorage() });
    first.sim.start();
    first.sim.stop();
    const second = harness({ storage: first.storage, pageState: first.page });
    second.sim.start();
    expect(second.of("economy.entry")).toEqual([]);
    expect(second.of("agent.created")).toHaveLength(10);
    second.sim.stop();
  });
});

describe("the perf world", () => {
  it("has 6 floors of 6 agents with the listed names, roles and looks", () => {
    const world = perfWorld();
    expect(world.floors.map((f) => [f.id, f.name, f.slug, f.color, f.rootPath, f.level])).toEqual([
      ["perf-1", "Prueba 1", "prueba-1", "#1D9E75", "C:\\perf\\p1", 1],
      ["perf-2", "Prueba 2", "prueba-2", "#7F77DD", "C:\\perf\\p2", 2],
      ["perf-3", "Prueba 3", "prueba-3", "#D85A30", "C:\\perf\\p3", 3],
      ["perf-4", "Prueba 4", "prueba-4", "#EF9F27", "C:\\perf\\p4", 4],
      ["perf-5", "Prueba 5", "prueba-5", "#378ADD", "C:\\perf\\p5", 5],
      ["perf-6", "Prueba 6", "prueba-6", "#D4537E", "C:\\perf\\p6", 6],
    ]);
    expect(world.agents).toHaveLength(36);
    const agent = world.agents[13]; // floor 3, desk 1
    expect(agent).toMatchObject({
      id: "perf-3-1",
      floorId: "perf-3",
      name: "Agente 14",
      role: "finance",
      systemPrompt: builtInRoles.finance.prompt,
      allowedPaths: ["C:\\perf\\p3"],
      deskIndex: 1,
      model: { provider: "anthropic", model: "sonnet" },
      state: "idle",
      status: "active",
      look: {
        bodyColor: "#C2456B",
        headShape: "box",
        skinTone: seedWorld().agents[3].look.skinTone,
        accessory: "headphones",
        accent: "#EF9F27",
      },
    });
    expect(agent.permissions.writeFiles).toBe("deny");
    expect(new Set(world.agents.map((a) => a.id)).size).toBe(36);
  });

  it("is loaded whatever is stored, and its changes never overwrite the stored world", () => {
    const storage = memoryStorage(twoAgentWorld());
    const before = storage.data.get(worldStorageKey);
    const h = harness({ storage, perf: true });
    h.sim.start();
    expect(h.of("agent.created")).toHaveLength(36);
    h.sim.createFloor({ name: "Otra", color: "#1D9E75", rootPath: "C:\\x", importProject: false });
    h.sim.retireAgent("perf-1-0");
    expect(storage.data.get(worldStorageKey)).toBe(before);
    h.sim.stop();
  });
});

describe("stored world", () => {
  it("stores agents at rest: a paused agent as active and idle, a retired one as retired", () => {
    const h = harness({ world: twoAgentWorld() });
    h.sim.start();
    h.sim.pauseAgent("a1");
    h.sim.retireAgent("a2");
    h.sim.updateAgent("a1", { urgent: true });
    const stored = storedWorld(h.storage);
    expect(stored.agents.map((a) => [a.id, a.status, a.state, a.stateDetail, a.urgent])).toEqual([
      ["a1", "active", "idle", undefined, true],
      ["a2", "retired", "idle", undefined, undefined],
    ]);
    h.sim.stop();

    const again = harness({ storage: h.storage, pageState: h.page });
    again.sim.start();
    expect(again.of("agent.created").map((e) => [e.agent.id, e.agent.status])).toEqual([
      ["a1", "active"],
      ["a2", "retired"],
    ]);
    again.sim.stop();
  });

  it.each([
    ["not JSON", "{floors:"],
    ["no lists", JSON.stringify({ floors: {}, agents: [] })],
    ["a list of something else", JSON.stringify([seedWorld().floors])],
  ])("falls back to the seed world for %s, and leaves the stored text alone", (_case, text) => {
    const storage = memoryStorage();
    storage.data.set(worldStorageKey, text);
    expect(loadSimulatorWorld(storage, false)).toEqual(seedWorld());
    expect(storage.data.get(worldStorageKey)).toBe(text);
  });

  it("keeps the good records of a world with bad ones, and stores the user's world at the next change, not the seed", () => {
    const seed = seedWorld();
    const [velkop, lomar] = seed.floors;
    const [ana, beto, cata, fede] = seed.agents;
    const text = JSON.stringify({
      floors: [velkop, { ...lomar, name: undefined }, "piso"],
      agents: [
        ana,
        { ...beto, deskIndex: "2" },
        { ...cata, deskIndex: 6 },
        { ...fede, look: null },
        { ...ana, name: "Ana otra vez" },
        { ...seed.agents[4], floorId: velkop.id, deskIndex: 4 },
      ],
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const storage = memoryStorage();
    storage.data.set(worldStorageKey, text);
    const h = harness({ storage });
    h.sim.start();
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0][0]).toContain("6 malformed records");
    warn.mockRestore();
    expect(h.of("floor.created").map((e) => e.floor.id)).toEqual([velkop.id]);
    expect(h.of("agent.created").map((e) => [e.agent.id, e.agent.name])).toEqual([
      [ana.id, "Ana"],
      [seed.agents[4].id, seed.agents[4].name],
    ]);

    h.sim.setFloorLogo(velkop.id, null);
    expect(storedWorld(h.storage).floors.map((floor) => floor.id)).toEqual([velkop.id]);
    expect(storedWorld(h.storage).agents.map((agent) => agent.id)).toEqual([ana.id, seed.agents[4].id]);
    h.sim.stop();
  });

  it("loads the seed world when every stored record is bad, and leaves the stored text alone", () => {
    const [velkop] = seedWorld().floors;
    const [ana] = seedWorld().agents;
    const text = JSON.stringify({ floors: [{ ...velkop, level: "1" }, null], agents: [{ ...ana, look: null }] });
    const storage = memoryStorage();
    storage.data.set(worldStorageKey, text);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(loadSimulatorWorld(storage, false)).toEqual(seedWorld());
    expect(warn).toHaveBeenCalledTimes(1);
    expect(storage.data.get(worldStorageKey)).toBe(text);
    warn.mockRestore();
  });

  it("in a browser without any storage tells the user once that changes are not kept", () => {
    const notices: string[] = [];
    const sim = createSimulator(() => {}, { storage: null, pageState: createPageState(), onNotice: (text) => notices.push(text) });
    sim.start();
    sim.createFloor({ name: "Grande", color: "#112233", rootPath: "C:\\dev\\grande", importProject: false });
    sim.createFloor({ name: "Otra", color: "#112233", rootPath: "C:\\dev\\otra", importProject: false });
    expect(notices).toEqual(["No se pueden guardar los cambios del simulador en este navegador."]);
    sim.stop();
  });

  it("tells the user once when the browser will not keep the world, and again only after a write worked in between", () => {
    const storage = memoryStorage(twoAgentWorld());
    let full = true;
    const setItem = storage.setItem;
    storage.setItem = (key, value) => {
      if (full) throw new DOMException("quota", "QuotaExceededError");
      setItem(key, value);
    };
    const notices: string[] = [];
    const h = harness({ storage, onNotice: (text) => notices.push(text) });
    h.sim.start();
    h.sim.createFloor({ name: "Grande", color: "#112233", rootPath: "C:\\dev\\grande", importProject: false });
    h.sim.setFloorLogo("f1", `data:image/png;base64,${"A".repeat(1000)}`);
    h.sim.updateAgent("a1", { urgent: true });
    expect(notices).toEqual(["No se pueden guardar los cambios del simulador en este navegador."]);
    // The changes still reach the page; only keeping them failed.
    expect(h.of("floor.created")).toHaveLength(2);
    expect(storedWorld(h.storage).floors).toHaveLength(1);

    full = false;
    h.sim.updateAgent("a1", { urgent: false });
    expect(storedWorld(h.storage).floors).toHaveLength(2);
    full = true;
    h.sim.updateAgent("a1", { urgent: true });
    expect(notices).toHaveLength(2);
    h.sim.stop();
  });

  it("reads an empty but well-formed world as it is", () => {
    const storage = memoryStorage({ floors: [], agents: [] });
    expect(loadSimulatorWorld(storage, false)).toEqual({ floors: [], agents: [] });
  });

  it("ignores storage that refuses to read or write", () => {
    const refusing = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("full");
      },
    };
    expect(loadSimulatorWorld(refusing, false)).toEqual(seedWorld());
    expect(() => saveSimulatorWorld(seedWorld(), refusing)).not.toThrow();
    expect(loadSimulatorWorld(null, false)).toEqual(seedWorld());
  });
});

describe("floorSlug and firstFreeDesk", () => {
  it.each([
    ["Área de Diseño", "area-de-diseno"],
    ["  Cliente   Nuevo!! ", "cliente-nuevo"],
    ["¡¿…?!", ""],
    ["Piso 2.0", "piso-2-0"],
  ])("slug of %j is %j", (name, slug) => {
    expect(floorSlug(name)).toBe(slug);
  });

  it("gives the lowest desk not held by an agent still on the floor", () => {
    const world = twoAgentWorld();
    const at = (id: string, deskIndex: number, status: "active" | "retired" = "active") => ({
      ...world.agents[0],
      id,
      deskIndex,
      status,
    });
    world.agents = [at("a", 0), at("b", 1), at("c", 3), at("r", 2, "retired")];
    expect(firstFreeDesk(world, "f1", 6)).toBe(2);
    world.agents = [0, 1, 2, 3, 4, 5].map((d) => at(`x${d}`, d));
    expect(firstFreeDesk(world, "f1", 6)).toBe(-1);
    expect(firstFreeDesk(world, "elsewhere", 6)).toBe(0);
  });
});
