// Stand-ins for the backend in component tests: a command set that records
// each call and takes every command at once, and a query set whose answers
// the test gives when it likes.
import { commandNames } from "./commandTable";
import type { CommandOutcome, CommandSet, QueryName, QuerySet } from "./contract";
import { markFallback } from "./fallbacks";
import { queryNames, queryRules } from "./queryTable";

export type CommandCall = [name: string, args: unknown[]];

export function recordingCommands(): { commands: CommandSet; calls: CommandCall[] } {
  const calls: CommandCall[] = [];
  const commands = Object.fromEntries(
    commandNames.map((name) => [
      name,
      (...args: unknown[]): CommandOutcome => {
        calls.push([name, args]);
        return { kind: "accepted" };
      },
    ]),
  ) as unknown as CommandSet;
  return { commands, calls };
}

export interface PendingQuery {
  name: QueryName;
  argument: unknown;
  /** Answers as the backend would. */
  answer(value: unknown): void;
  /** Gives the stand-in of a query whose answer never came. */
  fail(): void;
  settled: boolean;
}

/** Queries that wait until the test answers them, in the order they were asked. */
export function heldQueries(): { queries: QuerySet; asked: PendingQuery[] } {
  const asked: PendingQuery[] = [];
  const ask = (name: QueryName) => (argument?: unknown) => {
    const promise: Promise<unknown> = new Promise((resolve) => {
      const pending: PendingQuery = {
        name,
        argument: argument ?? null,
        settled: false,
        answer(value) {
          pending.settled = true;
          resolve(value);
        },
        fail() {
          pending.settled = true;
          markFallback(promise);
          resolve(queryRules[name].onFailure());
        },
      };
      asked.push(pending);
    });
    return promise;
  };
  const queries = Object.fromEntries(queryNames.map((name) => [name, ask(name)])) as unknown as QuerySet;
  return { queries, asked };
}
