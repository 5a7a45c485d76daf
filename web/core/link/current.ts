// The page's current backend: the socket's sets while linked, the simulator
// when it answers, or none. Every view reaches the backend through
// `sendCommand` and `backendQueries`, so swapping the backend never leaves a
// view holding a stale one.

import { fixedArguments } from "./commandTable";
import { markFallback } from "./fallbacks";
import type { CommandName, CommandOutcome, CommandReply, CommandSet, QueryName, QuerySet } from "./contract";
import { queryNames, queryRules, type QueryAnswer } from "./queryTable";

let currentCommands: CommandSet | null = null;
let currentQueries: QuerySet | null = null;

/** Makes these sets the current backend; with no queries given, none answer. `setBackend(null)` clears both. */
export function setBackend(commands: CommandSet | null, queries: QuerySet | null = null): void {
  currentCommands = commands;
  currentQueries = queries;
}

type AnyCommand = (...args: unknown[]) => CommandReply;
type AnyQuery = (...args: unknown[]) => Promise<unknown>;

const notDelivered: CommandOutcome = { kind: "notDelivered" };

/**
 * One command on its way and what it comes to. Views never read it
 * themselves: they hand it to what tells the user (a dialog's or field's
 * delivery, or the notice), so no view can send a command and ignore how it
 * ended. Only `sendCommand` makes one (the unit suite checks both).
 */
export class SentCommand {
  readonly #reply: CommandReply;

  constructor(
    readonly name: CommandName,
    reply: CommandReply,
  ) {
    this.#reply = reply;
  }

  /** The outcome as the backend gave it: at once from a backend in the page, later over the socket. */
  get reply(): CommandReply {
    return this.#reply;
  }
}

/**
 * The one way to send a command. Without a backend nothing is sent (there is
 * no queue: nothing goes out after a reconnection) and the outcome says so at
 * once; the simulator answers at once; the socket once the acknowledgement
 * came, was refused, or its time ran out.
 */
export function sendCommand<K extends CommandName>(name: K, ...args: Parameters<CommandSet[K]>): SentCommand {
  if (!currentCommands) return new SentCommand(name, notDelivered);
  return new SentCommand(name, (currentCommands[name] as AnyCommand)(...fixedArguments(name, args)));
}

/** A sent command's outcome, for a flow that decides by it (not for telling the user: see the delivery and the notice). */
export function outcomeOf(sent: SentCommand): Promise<CommandOutcome> {
  return Promise.resolve(sent.reply);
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

export const backendQueries: QuerySet = Object.fromEntries(
  queryNames.map((name) => [name, forwardQuery(name)]),
) as unknown as QuerySet;
