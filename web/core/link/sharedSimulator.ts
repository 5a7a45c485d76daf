// One simulated world per program. Without a backend the main window runs
// the simulator; every other window of the program (the compact one) shows
// that same world instead of simulating one of its own: the main window
// hands it a snapshot of its store, then every simulated event, and runs the
// commands it sends, answering each with its outcome. The windows share an
// origin, so a broadcast channel between them carries this, inside the shell
// and in a browser alike.

import { acceptEvent } from "../eventCheck";
import type { BackendEvent, Snapshot } from "../events";
import { randomId } from "../ids";
import { commandAckTimeoutMs, commandNames, fixedArguments } from "./commandTable";
import type { BackendConnection, CommandName, CommandOutcome, CommandSet, ConnectionHandlers } from "./contract";
import { setBackend } from "./current";
import { startSimulatorBackend, type SimulatorConnection } from "./simulatorBackend";

export const sharedSimulatorChannel = "niral.simulador";

/** What the windows of one program say to each other on the channel. */
export type ShareMessage =
  | { kind: "join" }
  | { kind: "event"; event: BackendEvent }
  | { kind: "command"; id: string; name: CommandName; args: unknown[] }
  | { kind: "outcome"; id: string; outcome: CommandOutcome }
  | { kind: "closed" };

/** The part of a broadcast channel this module uses. */
export interface WindowChannel {
  postMessage(message: ShareMessage): void;
  addEventListener(type: "message", listener: (message: MessageEvent<unknown>) => void): void;
  close(): void;
}

/** A channel to the program's other windows, or null where the page has none. */
export function openWindowChannel(): WindowChannel | null {
  return typeof BroadcastChannel === "function" ? new BroadcastChannel(sharedSimulatorChannel) : null;
}

const knownCommands: ReadonlySet<string> = new Set(commandNames);

const outcomeKinds: ReadonlySet<unknown> = new Set<CommandOutcome["kind"]>(["accepted", "notDelivered", "refused", "noAnswer"]);

function isOutcome(value: unknown): value is CommandOutcome {
  if (typeof value !== "object" || value === null) return false;
  const outcome = value as Record<string, unknown>;
  return outcomeKinds.has(outcome.kind) && (outcome.error === undefined || typeof outcome.error === "string");
}

function readMessage(value: unknown): ShareMessage | null {
  if (typeof value !== "object" || value === null) return null;
  const message = value as Record<string, unknown>;
  switch (message.kind) {
    case "join":
    case "closed":
      return { kind: message.kind };
    case "event":
      return "event" in message ? (message as ShareMessage) : null;
    case "command":
      return typeof message.id === "string" &&
        typeof message.name === "string" &&
        knownCommands.has(message.name) &&
        Array.isArray(message.args)
        ? (message as ShareMessage)
        : null;
    case "outcome":
      return typeof message.id === "string" && isOutcome(message.outcome) ? (message as ShareMessage) : null;
    default:
      return null;
  }
}

/**
 * Runs the page's simulator and shares its world with the program's other
 * windows. `snapshot` is this window's store as a snapshot, taken after
 * every event so far was applied: a window that joins gets it, then each
 * later event in order.
 */
export function startSharedSimulator(
  handlers: ConnectionHandlers,
  snapshot: () => Snapshot,
  channel: WindowChannel | null = openWindowChannel(),
  now: () => Date = () => new Date(),
  startSimulator: (handlers: ConnectionHandlers) => SimulatorConnection = startSimulatorBackend,
): BackendConnection {
  if (channel === null) return startSimulator(handlers);
  const shareSnapshot = () =>
    channel.postMessage({ kind: "event", event: { type: "snapshot", ts: now().toISOString(), snapshot: snapshot() } });
  let sharing = false;
  const simulator = startSimulator({
    ...handlers,
    onEvent(event) {
      handlers.onEvent(event);
      if (sharing) channel.postMessage({ kind: "event", event });
    },
  });
  sharing = true;
  // Windows that were already waiting take up the world from here.
  shareSnapshot();
  channel.addEventListener("message", ({ data }) => {
    const message = readMessage(data);
    if (message?.kind === "join") shareSnapshot();
    else if (message?.kind === "command") {
      const run = simulator.commands[message.name] as (...args: unknown[]) => CommandOutcome;
      channel.postMessage({ kind: "outcome", id: message.id, outcome: run(...fixedArguments(message.name, message.args)) });
    }
  });
  return {
    close() {
      sharing = false;
      simulator.close();
      channel.postMessage({ kind: "closed" });
      channel.close();
    },
  };
}

/** How long a window waits for another window's world before it simulates one itself. */
export const followWaitMs = 1500;

/**
 * Shows the world of the window that runs the simulator: "simulador" from
 * its first snapshot on, "sin conexión" while there is none (not yet, or
 * that window closed). Commands go to that window's simulator, which
 * answers each with its outcome (no answer within the commands' time limit
 * counts as silence, a window that went away as not delivered). A window
 * opened on its own (a compact page in a browser, with no main page) that
 * hears from nobody within `followWaitMs` runs a simulator of its own,
 * and gives it up for the other window's world as soon as one is shared.
 */
export function followSharedSimulator(
  handlers: ConnectionHandlers,
  channel: WindowChannel | null = openWindowChannel(),
  startOwn: (handlers: ConnectionHandlers) => BackendConnection = startSimulatorBackend,
): BackendConnection {
  handlers.onSource("connecting");
  if (channel === null) return startOwn(handlers);
  let own: BackendConnection | null = null;
  let waiting: ReturnType<typeof setTimeout> | undefined = setTimeout(() => {
    waiting = undefined;
    own = startOwn(handlers);
  }, followWaitMs);
  // Commands sent to the other window and not yet answered, by their id.
  const awaited = new Map<string, { settle(outcome: CommandOutcome): void }>();
  const send =
    (name: CommandName) =>
    (...args: unknown[]): Promise<CommandOutcome> =>
      new Promise((resolve) => {
        const id = randomId();
        const silence = setTimeout(() => settle({ kind: "noAnswer" }), commandAckTimeoutMs);
        const settle = (outcome: CommandOutcome) => {
          clearTimeout(silence);
          awaited.delete(id);
          resolve(outcome);
        };
        awaited.set(id, { settle });
        channel.postMessage({ kind: "command", id, name, args: fixedArguments(name, args) });
      });
  const commands = Object.fromEntries(commandNames.map((name) => [name, send(name)])) as unknown as CommandSet;
  // The window that ran the simulator is gone: what it did not answer never ran.
  const dropAwaited = () => {
    for (const pending of [...awaited.values()]) pending.settle({ kind: "notDelivered" });
  };
  let following = false;
  channel.addEventListener("message", ({ data }) => {
    const message = readMessage(data);
    if (message?.kind === "outcome") {
      awaited.get(message.id)?.settle(message.outcome);
      return;
    }
    if (message?.kind === "closed") {
      dropAwaited();
      following = false;
      setBackend(null);
      handlers.onSource("connecting");
      return;
    }
    if (message?.kind !== "event") return;
    const event = acceptEvent(message.event, "the simulator of another window");
    if (event === null) return;
    if (event.type === "snapshot" && !following) {
      following = true;
      clearTimeout(waiting);
      waiting = undefined;
      own?.close();
      own = null;
      setBackend(commands);
      handlers.onSource("sim");
    }
    // Events before the first snapshot are already in it.
    if (following) handlers.onEvent(event);
  });
  channel.postMessage({ kind: "join" });
  return {
    close() {
      clearTimeout(waiting);
      dropAwaited();
      own?.close();
      channel.close();
      if (following) setBackend(null);
    },
  };
}
