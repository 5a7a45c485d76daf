// Telling the backend's answer from a fallback: an empty answer is the
// backend's word, a failure, a malformed answer or no backend are not.

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { recordHandlers } from "../../../tests/backend/recorder";
import { TestBackend, type Reply } from "../../../tests/backend/testBackend";
import { until } from "../../../tests/backend/until";
import { connectBackend } from "./connect";
import type { BackendConnection } from "./contract";
import { backendQueries, setBackend } from "./current";
import { answeredByBackend } from "./fallbacks";

let backend: TestBackend;
let link: BackendConnection;

beforeEach(async () => {
  backend = await TestBackend.start({ serverOptions: { pingInterval: 600_000, pingTimeout: 600_000 } });
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
  const seen = recordHandlers();
  link = connectBackend(seen.handlers, false, backend.url);
  await until(() => seen.source() === "server", "the link to connect");
});

afterEach(async () => {
  link.close();
  vi.useRealTimers();
  await backend.close();
});

async function ask(reply: Reply): Promise<[string, boolean]> {
  backend.replyToQuery = () => reply;
  const asked = backendQueries.notebook("agent-1");
  if (reply === "never") {
    await until(() => backend.queries.length > 0, "the query");
    vi.advanceTimersByTime(10_000);
  }
  const answer = await asked;
  return [answer, answeredByBackend(asked)];
}

describe("whether a query was answered by the backend", () => {
  it.each<[string, Reply, [string, boolean]]>([
    ["a text", { value: "Notas" }, ["Notas", true]],
    ["null, an empty notebook", { value: null }, ["", true]],
    ["no value", "no-value", ["", true]],
    ["a malformed value", { value: 42 }, ["", false]],
    ["nothing before the time-out", "never", ["", false]],
  ])("after %s", async (_, reply, expected) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(await ask(reply)).toEqual(expected);
    warn.mockRestore();
  });

  it("is false without a backend, and for a link that drops while the answer is awaited", async () => {
    backend.replyToQuery = () => "never";
    const awaited = backendQueries.notebook("agent-1");
    await until(() => backend.queries.length === 1, "the query");
    backend.drop();
    await awaited;
    expect(answeredByBackend(awaited)).toBe(false);

    setBackend(null);
    const unlinked = backendQueries.notebook("agent-1");
    expect(await unlinked).toBe("");
    expect(answeredByBackend(unlinked)).toBe(false);
  });
});
