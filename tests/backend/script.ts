// The JSON script that the command-line backend reads: what to push and how
// to acknowledge. Every key is optional:
//
//   {
//     "snapshot": { "floors": [], "agents": [], "messages": [], "approvals": [] },
//     "events":   [ { "delayMs": 500, "event": { "type": "notice", "ts": "…", "text": "Hola" } } ],
//     "commands": { "createFloor": { "value": { "ok": false, "error": "No." } }, "*": { "value": { "ok": true } } },
//     "queries":  { "history": { "value": [] }, "backups": "never" }
//   }
//
// A reply is { "value": … }, "no-value" (an acknowledgement without a value)
// or "never"; "*" stands for every name without its own entry. A list of
// replies answers the calls of that name in turn, its last reply every later
// call (e.g. "backupNow": ["never", { "value": { "ok": true } }]). Unscripted
// commands are acknowledged { ok: true }, unscripted queries without a value.

import type { Snapshot } from "../../web/core/events";
import type { CommandCall, QueryCall, Reply, ScriptedEvent, TestBackendOptions } from "./testBackend";

type Script = Pick<TestBackendOptions, "snapshot" | "events" | "replyToCommand" | "replyToQuery">;

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function parseReply(value: unknown, where: string): Reply {
  if (value === "no-value" || value === "never") return value;
  if (isObject(value) && "value" in value) return { value: value.value };
  throw new Error(`${where}: a reply is { "value": … }, "no-value" or "never"`);
}

function parseReplies(value: unknown, where: string): Map<string, Reply[]> {
  if (value === undefined) return new Map();
  if (!isObject(value)) throw new Error(`${where}: expected an object from names to replies`);
  return new Map(
    Object.entries(value).map(([name, reply]) => {
      const place = `${where}.${name}`;
      if (!Array.isArray(reply)) return [name, [parseReply(reply, place)]];
      if (reply.length === 0) throw new Error(`${place}: a list of replies needs at least one`);
      return [name, reply.map((each, index) => parseReply(each, `${place}[${index}]`))];
    }),
  );
}

function parseEvents(value: unknown): ScriptedEvent[] {
  if (value === undefined) return [];
  if (!Array.isArray(value)) throw new Error("events: expected a list");
  return value.map((item, index) => {
    if (!isObject(item) || !("event" in item)) throw new Error(`events[${index}]: expected { "event": …, "delayMs"?: n }`);
    const delayMs = item.delayMs ?? 0;
    if (typeof delayMs !== "number" || !(delayMs >= 0)) throw new Error(`events[${index}].delayMs: expected a number ≥ 0`);
    return { delayMs, event: item.event };
  });
}

function parseSnapshot(value: unknown): Snapshot | undefined {
  if (value === undefined) return undefined;
  const lists = ["floors", "agents", "messages", "approvals"];
  if (!isObject(value) || lists.some((key) => !Array.isArray(value[key]))) {
    throw new Error(`snapshot: expected an object with the lists ${lists.join(", ")}`);
  }
  return value as unknown as Snapshot;
}

/** Answers each call from its name's list of replies, one after the other, keeping the last. */
function replier(replies: Map<string, Reply[]>, fallback: Reply): (name: unknown) => Reply {
  const calls = new Map<string, number>();
  return (name) => {
    const key = replies.has(String(name)) ? String(name) : "*";
    const list = replies.get(key);
    if (!list) return fallback;
    const index = calls.get(key) ?? 0;
    calls.set(key, index + 1);
    return list[Math.min(index, list.length - 1)]!;
  };
}

export function parseScript(text: string): Script {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    throw new Error(`not JSON: ${(error as Error).message}`);
  }
  if (!isObject(value)) throw new Error("expected a JSON object");
  const commandReply = replier(parseReplies(value.commands, "commands"), { value: { ok: true } });
  const queryReply = replier(parseReplies(value.queries, "queries"), "no-value");
  return {
    snapshot: parseSnapshot(value.snapshot),
    events: parseEvents(value.events),
    replyToCommand: (call: CommandCall) => commandReply(call.name),
    replyToQuery: (call: QueryCall) => queryReply(call.name),
  };
}
