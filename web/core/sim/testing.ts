// Shared set-up for the simulator's tests: a memory storage, a seeded random
// source, predictable ids and an event log that refuses malformed events.

import { vi } from "vitest";
import type { BackendEvent, BackendEventType, EventOf } from "../events";
import { eventProblem } from "../eventCheck";
import { createPageState, type SimulatedPageState } from "./pageState";
import { seededRandom, type RandomSource } from "./random";
import { createSimulator, type Simulator, type SimulatorOptions } from "./simulator";
import { worldStorageKey, type WorldStorage } from "./worldStore";
import type { SimulatorWorld } from "./worlds";

export const testStart = new Date("2026-11-03T10:00:00.000Z");

export interface MemoryStorage extends WorldStorage {
  data: Map<string, string>;
}

export function memoryStorage(world?: SimulatorWorld): MemoryStorage {
  const data = new Map<string, string>();
  if (world) data.set(worldStorageKey, JSON.stringify(world));
  return {
    data,
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, value),
  };
}

export function storedWorld(storage: MemoryStorage): SimulatorWorld {
  return JSON.parse(storage.data.get(worldStorageKey) ?? "null") as SimulatorWorld;
}

export interface Harness {
  sim: Simulator;
  events: BackendEvent[];
  /** Every event since the start, whatever `clear` forgot. */
  all: BackendEvent[];
  storage: MemoryStorage;
  page: SimulatedPageState;
  /** Events of one type, in emission order. */
  of<T extends BackendEventType>(type: T): EventOf<T>[];
  /** Forgets the events seen so far. */
  clear(): void;
}

export interface HarnessOptions extends Omit<SimulatorOptions, "newId"> {
  /** Seed of the random source when no `random` is given. */
  seed?: number;
  world?: SimulatorWorld;
}

/** A simulator on fake timers (installed by the caller), not yet started. */
export function harness(options: HarnessOptions = {}): Harness {
  const events: BackendEvent[] = [];
  const all: BackendEvent[] = [];
  const storage = (options.storage as MemoryStorage | undefined) ?? memoryStorage(options.world);
  const page = options.pageState ?? createPageState();
  let nextId = 0;
  const sim = createSimulator(
    (event) => {
      const problem = eventProblem(event);
      if (problem !== null) throw new Error(`malformed simulated event: ${problem}`);
      events.push(event);
      all.push(event);
    },
    {
      ...options,
      storage,
      pageState: page,
      random: options.random ?? seededRandom(options.seed ?? 7),
      newId: () => `id-${++nextId}`,
    },
  );
  return {
    sim,
    events,
    all,
    storage,
    page,
    of: <T extends BackendEventType>(type: T) => events.filter((event) => event.type === type) as EventOf<T>[],
    clear: () => void events.splice(0),
  };
}

/**
 * A seeded source whose next draws can be dictated, to steer an agent into
 * one activity and one delay: queued values are used first, in order.
 */
export function steerableRandom(seed = 7): { random: RandomSource; queue(...values: number[]): void; pending(): number } {
  const fallback = seededRandom(seed);
  const queued: number[] = [];
  return {
    random: () => (queued.length > 0 ? queued.shift()! : fallback()),
    queue: (...values) => void queued.push(...values),
    pending: () => queued.length,
  };
}

/** Runs timers one at a time until an event passes the test, at most `limitMs` of simulated time. */
export function runUntil(h: Harness, test: (event: BackendEvent) => boolean, limitMs = 10 * 60_000): BackendEvent {
  const deadline = Date.now() + limitMs;
  let seen = h.events.length;
  while (Date.now() < deadline) {
    if (vi.getTimerCount() === 0) break;
    vi.advanceTimersToNextTimer();
    for (; seen < h.events.length; seen++) if (test(h.events[seen])) return h.events[seen];
  }
  throw new Error("the awaited event never came");
}

/** One floor with two colleagues: a small world whose events are easy to follow. */
export function twoAgentWorld(): SimulatorWorld {
  const floor = {
    id: "f1",
    name: "Uno",
    slug: "uno",
    color: "#1D9E75",
    rootPath: "C:\\dev\\uno",
    level: 1,
    status: "active" as const,
    createdAt: "2026-10-27T00:00:00.000Z",
  };
  const agent = (id: string, name: string, deskIndex: number) => ({
    id,
    floorId: "f1",
    name,
    role: "developer",
    systemPrompt: "",
    model: { provider: "anthropic" as const, model: "sonnet" },
    allowedPaths: [floor.rootPath],
    permissions: {
      readFiles: "auto" as const,
      writeFiles: "auto" as const,
      runCommands: "ask" as const,
      network: "ask" as const,
      outsideAllowedPaths: "deny" as const,
    },
    look: { bodyColor: "#2F4B7C", headShape: "round" as const, skinTone: "#E8B98F", accessory: "none" as const, accent: "#EF9F27" },
    state: "idle" as const,
    deskIndex,
    costUsd: 0,
    tokensIn: 0,
    tokensOut: 0,
    status: "active" as const,
    createdAt: floor.createdAt,
  });
  return { floors: [floor], agents: [agent("a1", "Ana", 0), agent("a2", "Beto", 1)] };
}
