// The command and query sets that travel over one socket.io socket. Each
// call carries its own acknowledgement under its own timeout; when the link
// drops the client library fails every pending one at once, so an outcome or
// fallback arrives at the drop rather than at the timeout.

import type { Socket } from "socket.io-client";
import { commandAckTimeoutMs, commandNames, fixedArguments } from "./commandTable";
import type { CommandName, CommandOutcome, CommandSet, QueryName, QuerySet } from "./contract";
import { markFallback } from "./fallbacks";
import { isEmptyAnswer, queryNames, queryRules, type QueryAnswer } from "./queryTable";

type NoticeSink = (text: string) => void;

/** What one command's acknowledgement says: a failure of the call is silence (the time ran out or the link dropped). */
function commandOutcome(failure: Error | null, ack: unknown): CommandOutcome {
  if (failure) return { kind: "noAnswer" };
  // An acknowledgement without a value, or one without `ok: false`, takes the command.
  if (typeof ack !== "object" || ack === null || !("ok" in ack) || ack.ok !== false) return { kind: "accepted" };
  const error = "error" in ack ? ack.error : undefined;
  return typeof error === "string" && error.trim() !== "" ? { kind: "refused", error } : { kind: "refused" };
}

/** Each command's promise settles once, with its outcome; who sent it tells the user. */
export function socketCommands(socket: Socket): CommandSet {
  const send =
    (name: CommandName) =>
    (...args: unknown[]): Promise<CommandOutcome> => {
      // A missing trailing argument travels as null so the list keeps its length.
      const wireArgs = fixedArguments(name, args).map((value) => (value === undefined ? null : value));
      return new Promise((resolve) => {
        socket.timeout(commandAckTimeoutMs).emit("command", name, wireArgs, (failure: Error | null, ack?: unknown) => {
          resolve(commandOutcome(failure, ack));
        });
      });
    };
  return Object.fromEntries(commandNames.map((name) => [name, send(name)])) as unknown as CommandSet;
}

/** The answer a query resolves with, given what the socket delivered, and whether it stands in for the backend's. */
function queryOutcome<K extends QueryName>(
  name: K,
  failure: Error | null,
  answer: unknown,
): { answer: QueryAnswer<K>; fallback: boolean } {
  const rule = queryRules[name];
  if (failure) return { answer: rule.onFailure(), fallback: true };
  if (isEmptyAnswer(name, answer)) return { answer: rule.onEmpty(), fallback: false };
  if (!rule.fits(answer)) {
    console.warn(`NIRAL: ignored a malformed answer to the query "${name}"`, answer);
    return { answer: rule.onEmpty(), fallback: true };
  }
  return { answer: keepWellFormedItems(name, answer) as QueryAnswer<K>, fallback: false };
}

/** A list answer without the items its views could not read, with one warning for all that were dropped. */
function keepWellFormedItems(name: QueryName, answer: unknown): unknown {
  const itemFits = queryRules[name].itemFits;
  if (itemFits === undefined || !Array.isArray(answer)) return answer;
  const kept = answer.filter((item) => itemFits(item));
  if (kept.length < answer.length) {
    console.warn(`NIRAL: dropped ${answer.length - kept.length} malformed items from the answer to "${name}"`);
  }
  return kept;
}

export function socketQueries(socket: Socket, onError: NoticeSink): QuerySet {
  const ask =
    <K extends QueryName>(name: K) =>
    (argument?: unknown): Promise<QueryAnswer<K>> => {
      const rule = queryRules[name];
      const asked: Promise<QueryAnswer<K>> = new Promise((resolve) => {
        const wireArgument = rule.takesArgument && argument !== undefined ? argument : null;
        socket.timeout(rule.timeoutMs).emit("query", name, wireArgument, (failure: Error | null, answer?: unknown) => {
          if (failure && rule.failureNotice) onError(rule.failureNotice);
          const outcome = queryOutcome(name, failure, answer);
          if (outcome.fallback) markFallback(asked);
          resolve(outcome.answer);
        });
      });
      return asked;
    };
  return Object.fromEntries(queryNames.map((name) => [name, ask(name)])) as unknown as QuerySet;
}
