// Each event is checked once on its way into the store: where it enters the
// page (the socket, another window, the simulator), and not again by the
// store. The check is counted here; everything else runs as in the page.

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { recordHandlers } from "../../tests/backend/recorder";
import { TestBackend } from "../../tests/backend/testBackend";
import { settle, until } from "../../tests/backend/until";
import { acceptEvent } from "./eventCheck";
import type { ConnectionHandlers } from "./link/contract";
import { connectBackend } from "./link/connect";
import { followSharedSimulator, type WindowChannel } from "./link/sharedSimulator";
import { startSimulatorBackend } from "./link/simulatorBackend";
import { createPageState } from "./sim/pageState";
import { seededRandom } from "./sim/random";
import { memoryStorage, testStart, twoAgentWorld } from "./sim/testing";
import { createAppStore } from "./store";
import { makeAgent, makeFloor, ts } from "./testFixtures";

vi.mock("./eventCheck", async (importOriginal) => {
  const original = await importOriginal<typeof import("./eventCheck")>();
  return { ...original, acceptEvent: vi.fn(original.acceptEvent) };
});

const checks = vi.mocked(acceptEvent);
const newStore = () => createAppStore({ enabled: false, volume: 0.5, ambient: true });

/** Link handlers that apply every event to a fresh store, as the views do. */
function storeHandlers() {
  const store = newStore();
  const seen = recordHandlers((event) => store.getState().applyEvent(event));
  return { store, seen };
}

const snapshot = {
  type: "snapshot",
  ts,
  snapshot: {
    floors: [makeFloor({ id: "f1" })],
    agents: [makeAgent({ id: "a1", floorId: "f1" })],
    messages: [],
    approvals: [],
  },
};
const paused = { type: "agent.paused", ts, agentId: "a1" };

beforeEach(() => {
  checks.mockClear();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("the store", () => {
  it("applies an event checked where it entered without checking it again", () => {
    const store = newStore();
    const checked = acceptEvent(snapshot, "a backend event");
    store.getState().applyEvent(checked);
    expect(checks).toHaveBeenCalledTimes(1);
    expect(Object.keys(store.getState().agents)).toEqual(["a1"]);
  });

  const malformedFloor = { ...makeFloor({ id: "f2" }), level: "alto" };
  const floorEvent = () => ({ type: "floor.created", ts, floor: makeFloor({ id: "f2" }) });

  it.each<[string, () => unknown]>([
    ["a value that was never checked", () => ({ ...floorEvent(), floor: malformedFloor })],
    [
      "the value the check was given, changed since",
      () => {
        const given: Record<string, unknown> = floorEvent();
        acceptEvent(given, "a backend event");
        given.floor = malformedFloor;
        return given;
      },
    ],
    ["a copy of a checked event", () => ({ ...acceptEvent(floorEvent(), "a backend event"), floor: malformedFloor })],
  ])("checks any other value itself: %s", (_name, value) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const store = newStore();
    const applied = value();
    checks.mockClear();
    store.getState().applyEvent(applied);
    expect(checks).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledWith(`NIRAL: ignored an event ("floor.created" with a missing or malformed floor)`);
    expect(store.getState().floors).toEqual({});
  });
});

describe("each event is checked once on its way from", () => {
  it("the backend's socket", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    const backend = await TestBackend.start({ snapshot: snapshot.snapshot, events: [{ event: paused }] });
    const { store, seen } = storeHandlers();
    const link = connectBackend(seen.handlers, false, backend.url, null);
    try {
      await until(() => seen.events.length === 2, "the snapshot and one event");
      await settle();
      expect(checks).toHaveBeenCalledTimes(2);
      expect(store.getState().agents.a1.status).toBe("paused");
    } finally {
      link.close();
      await backend.close();
    }
  });

  it("the simulator", () => {
    vi.useFakeTimers({ now: testStart });
    const { store, seen } = storeHandlers();
    const simulator = startSimulatorBackend(seen.handlers, {
      storage: memoryStorage(twoAgentWorld()),
      random: seededRandom(43),
      pageState: createPageState(),
    });
    vi.advanceTimersByTime(5 * 60_000);
    simulator.close();
    expect(seen.events.length).toBeGreaterThan(10);
    expect(checks).toHaveBeenCalledTimes(seen.events.length);
    expect(Object.keys(store.getState().agents)).toHaveLength(2);
  });

  it("the simulator of another window", () => {
    vi.useFakeTimers({ now: testStart });
    const listeners: ((message: MessageEvent<unknown>) => void)[] = [];
    const channel: WindowChannel = {
      postMessage: () => {},
      addEventListener: (_type, listener) => void listeners.push(listener),
      close: () => {},
    };
    const { store, seen } = storeHandlers();
    const following = followSharedSimulator(seen.handlers as ConnectionHandlers, channel);
    // What another window posts reaches this one as a copy.
    for (const event of [snapshot, paused]) {
      const data: unknown = structuredClone({ kind: "event", event });
      for (const listen of listeners) listen({ data } as MessageEvent<unknown>);
    }
    following.close();
    expect(seen.events).toHaveLength(2);
    expect(checks).toHaveBeenCalledTimes(2);
    expect(store.getState().agents.a1.status).toBe("paused");
  });
});
