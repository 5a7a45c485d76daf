import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defaultSoundSettings } from "../../bridge/soundSettings";
import type { BackendEvent } from "../events";
import { reduceEvent } from "../reducer";
import { snapshotOf } from "../snapshotOf";
import { initialStoreData, type StoreData } from "../state";
import { createPageState } from "../sim/pageState";
import { seededRandom } from "../sim/random";
import { needsRealBackend } from "../sim/core";
import { memoryStorage, testStart, twoAgentWorld } from "../sim/testing";
import type { ConnectionHandlers, ConnectionSource } from "./contract";
import { commandAckTimeoutMs } from "./commandTable";
import { outcomeOf, sendCommand } from "./current";
import { followSharedSimulator, followWaitMs, startSharedSimulator, type ShareMessage, type WindowChannel } from "./sharedSimulator";
import { startSimulatorBackend } from "./simulatorBackend";

/** Broadcast channels between windows, delivered in order when the test says so. */
function channelHub() {
  const members = new Set<{ listeners: ((message: MessageEvent<unknown>) => void)[] }>();
  const queue: (() => void)[] = [];
  const posted: ShareMessage[] = [];
  return {
    posted,
    open(): WindowChannel {
      const member = { listeners: [] as ((message: MessageEvent<unknown>) => void)[] };
      members.add(member);
      return {
        postMessage(message) {
          posted.push(message);
          const copy: unknown = structuredClone(message);
          for (const other of members) {
            if (other !== member) queue.push(() => other.listeners.forEach((listen) => listen({ data: copy } as MessageEvent<unknown>)));
          }
        },
        addEventListener: (_type, listener) => void member.listeners.push(listener),
        close: () => void members.delete(member),
      };
    },
    deliver() {
      while (queue.length > 0) queue.shift()!();
    },
  };
}

/** One window: its store (reduced by hand) and what its link told it. */
function windowState() {
  let state: StoreData = initialStoreData(defaultSoundSettings);
  const sources: ConnectionSource[] = [];
  const handlers: ConnectionHandlers = {
    onEvent: (event: BackendEvent) => void (state = { ...state, ...reduceEvent(state, event, new Date()) }),
    onSource: (source) => void sources.push(source),
    onError: () => {},
  };
  return { handlers, sources, state: () => state };
}

const simulatorOf = (handlers: ConnectionHandlers) =>
  startSimulatorBackend(handlers, {
    storage: memoryStorage(twoAgentWorld()),
    random: seededRandom(43),
    pageState: createPageState(),
  });

/** A window's world; each store names chat lines itself, so their ids are left out. */
function world(state: StoreData) {
  const snapshot = snapshotOf(state);
  return { ...snapshot, messages: snapshot.messages.map(({ id: _id, ...line }) => line) };
}

beforeEach(() => vi.useFakeTimers({ now: testStart }));
afterEach(() => vi.useRealTimers());

describe("one simulated world per program", () => {
  it("shows the main window's world in the compact window, in step, and runs its commands there", () => {
    const hub = channelHub();
    const compact = windowState();
    // The compact window opens first and waits without simulating anything.
    const following = followSharedSimulator(compact.handlers, hub.open());
    hub.deliver();
    expect(compact.sources).toEqual(["connecting"]);
    expect(Object.keys(compact.state().agents)).toEqual([]);

    const main = windowState();
    const sharing = startSharedSimulator(main.handlers, () => snapshotOf(main.state()), hub.open(), () => new Date(), simulatorOf);
    hub.deliver();
    expect(compact.sources).toEqual(["connecting", "sim"]);

    for (let minute = 0; minute < 20; minute++) {
      vi.advanceTimersByTime(60_000);
      hub.deliver();
      expect(world(compact.state())).toEqual(world(main.state()));
    }
    expect(Object.keys(main.state().agents)).toHaveLength(2);

    // A second compact window joining late gets the same world at once.
    const late = windowState();
    const lateLink = followSharedSimulator(late.handlers, hub.open());
    hub.deliver();
    expect(world(late.state())).toEqual(world(main.state()));

    // An answer from the compact window reaches the one simulator.
    const commandsBefore = hub.posted.filter((message) => message.kind === "command").length;
    sendCommand("pauseAgent", "a1");
    hub.deliver();
    expect(hub.posted.filter((message) => message.kind === "command")).toHaveLength(commandsBefore + 1);
    expect(main.state().agents.a1.status).toBe("paused");
    expect(compact.state().agents.a1.status).toBe("paused");

    // The main window goes away: the compact window says so and keeps no simulator of its own.
    sharing.close();
    hub.deliver();
    expect(compact.sources.at(-1)).toBe("connecting");
    const seen = hub.posted.length;
    vi.advanceTimersByTime(10 * 60_000);
    hub.deliver();
    expect(hub.posted).toHaveLength(seen);
    expect(vi.getTimerCount()).toBe(0);
    following.close();
    lateLink.close();
  });

  it("gives the compact window each command's outcome from the main window's simulator", async () => {
    const hub = channelHub();
    const compact = windowState();
    const following = followSharedSimulator(compact.handlers, hub.open());
    const main = windowState();
    const sharing = startSharedSimulator(main.handlers, () => snapshotOf(main.state()), hub.open(), () => new Date(), simulatorOf);
    hub.deliver();

    const paused = sendCommand("pauseAgent", "a1");
    const restored = sendCommand("restoreFloor", "f1");
    hub.deliver();
    expect(await outcomeOf(paused)).toEqual({ kind: "accepted" });
    expect(await outcomeOf(restored)).toEqual({ kind: "refused", error: needsRealBackend });

    // Unanswered within the commands' time limit: no answer, and a late one changes nothing.
    const unheard = outcomeOf(sendCommand("resumeAgent", "a1"));
    vi.advanceTimersByTime(commandAckTimeoutMs);
    expect(await unheard).toEqual({ kind: "noAnswer" });
    hub.deliver();

    // The main window goes away before it ran the command: it was never delivered.
    const orphaned = outcomeOf(sendCommand("pauseAgent", "a2"));
    sharing.close();
    hub.deliver();
    expect(await orphaned).toEqual({ kind: "notDelivered" });
    expect(vi.getTimerCount()).toBe(0);
    following.close();
  });

  it("alone, simulates a world of its own after a wait, and gives it up for a main window's world", () => {
    const hub = channelHub();
    const compact = windowState();
    let ownClosed = false;
    const following = followSharedSimulator(compact.handlers, hub.open(), (handlers) => {
      handlers.onSource("sim");
      return { close: () => void (ownClosed = true) };
    });
    vi.advanceTimersByTime(followWaitMs - 1);
    expect(compact.sources).toEqual(["connecting"]);
    vi.advanceTimersByTime(1);
    expect(compact.sources).toEqual(["connecting", "sim"]);

    const main = windowState();
    const sharing = startSharedSimulator(main.handlers, () => snapshotOf(main.state()), hub.open(), () => new Date(), simulatorOf);
    hub.deliver();
    expect(ownClosed).toBe(true);
    vi.advanceTimersByTime(60_000);
    hub.deliver();
    expect(world(compact.state())).toEqual(world(main.state()));
    sharing.close();
    following.close();
  });

  it("ignores what is not a message of its own kind", () => {
    const hub = channelHub();
    const compact = windowState();
    const raw = hub.open();
    followSharedSimulator(compact.handlers, hub.open());
    for (const junk of [null, 3, { kind: "event" }, { kind: "event", event: { type: "snapshot" } }, { kind: "command", name: "rm", args: [] }]) {
      raw.postMessage(junk as ShareMessage);
    }
    hub.deliver();
    expect(compact.sources).toEqual(["connecting"]);
  });
});
