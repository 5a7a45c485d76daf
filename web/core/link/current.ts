// The page's current backend: the socket's sets while linked, the simulator
// when it answers, or none. Every view reaches the backend through the two
// facades below, so swapping the backend never leaves a view holding a stale one.

import { commandNames, fixedArguments } from "./commandTable";
import { markFallback } from "./fallbacks";
import type { CommandName, CommandSet, QueryName, QuerySet } from "./contract";
import { queryNames, queryRules, type QueryAnswer } from "./queryTable";

let currentCommands: CommandSet | null = null;
let currentQueries: QuerySet | null = null;

/** Makes these sets the current backend; with no queries given, none answer. `setBackend(null)` clears both. */
export function setBackend(commands: CommandSet | null, queries: QuerySet | null = null): void {
  currentCommands = commands;
  currentQueries = queries;
}

type AnyCommand = (...args: unknown[]) => void;
type AnyQuery = (...args: unknown[]) => Promise<unknown>;

function forwardCommand(name: CommandName): AnyCommand {
  return (...args) => {
    // Without a backend the command is dropped: no queue, so nothing is sent after a reconnection.
    if (!currentCommands) return;
    (currentCommands[name] as AnyCommand)(...fixedArguments(name, args));
  };
}

function forwardQuery<K extends QueryName>(name: K): AnyQuery {
  const rule = queryRules[name];
  return (...args) => {
    if (!currentQueries) {
      const fallback = Promise.resolve<QueryAnswer<K>>(rule.withoutBackend());
      markFallback(fallback);
      return fallback;
    }
    const query = currentQueries[name] as AnyQuery;
    return rule.takesArgument ? query(args[0]) : query();
  };
}

export const backendCommands: CommandSet = Object.fromEntries(
  commandNames.map((name) => [name, forwardCommand(name)]),
) as unknown as CommandSet;

/**
 * Sends one command and resolves with whether the linked backend acknowledged
 * it as done within its time limit: false without a socket backend (nothing
 * to wait for), on a failure or on silence. The notice is given as usual.
 */
export function commandAcknowledged<K extends CommandName>(name: K, ...args: Parameters<CommandSet[K]>): Promise<boolean> {
  if (!currentCommands) return Promise.resolve(false);
  const sent: unknown = (currentCommands[name] as AnyCommand)(...fixedArguments(name, args));
  return sent instanceof Promise ? (sent as Promise<string | null>).then((notice) => notice === null) : Promise.resolve(false);
}

/** What became of one command a dialog sent: done, or why not. */
export type CommandOutcome = { done: true } | { done: false; reason: string };

export const notDeliveredReason = "Sin conexión con el backend: no se envió. Inténtalo cuando vuelva la conexión.";

/**
 * Sends one command for a view that must not close on a failure. Without a
 * backend nothing is sent; a socket backend answers once it acknowledged,
 * refused or let the time limit pass (the refusal's or the silence's text is
 * the reason, also shown as the notice); a backend inside the page (the
 * simulator) runs the command at once, so the outcome is given at once.
 */
export function sendCommand<K extends CommandName>(
  name: K,
  ...args: Parameters<CommandSet[K]>
): CommandOutcome | Promise<CommandOutcome> {
  if (!currentCommands) return { done: false, reason: notDeliveredReason };
  const sent: unknown = (currentCommands[name] as AnyCommand)(...fixedArguments(name, args));
  if (!(sent instanceof Promise)) return { done: true };
  return (sent as Promise<string | null>).then((notice) => (notice === null ? { done: true } : { done: false, reason: notice }));
}

export const backendQueries: QuerySet = Object.fromEntries(
  queryNames.map((name) => [name, forwardQuery(name)]),
) as unknown as QuerySet;
