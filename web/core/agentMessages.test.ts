import { describe, expect, it } from "vitest";
import { messagesOf, newestAgentMessage } from "./agentMessages";
import { appended } from "./appendList";
import type { Message } from "./records";

const message = (id: string, agentId: string, role: "agent" | "user" = "agent"): Message => ({
  id,
  agentId,
  role,
  text: id,
  ts: "2026-12-13T10:00:00.000Z",
});
const ids = (list: readonly Message[]) => list.map((line) => line.id);

describe("each agent's chat lines", () => {
  it("follow appended lines, keeping the list of an agent without a new line, and rebuild after a replaced list", () => {
    let messages: readonly Message[] = [message("1", "a"), message("2", "b"), message("3", "a", "user")];
    const ofA = messagesOf(messages, "a");
    const ofB = messagesOf(messages, "b");
    expect(ids(ofA)).toEqual(["1", "3"]);
    expect(newestAgentMessage(messages, "a")?.id).toBe("1");

    messages = appended(appended(messages, message("4", "a")), message("5", "c", "user"));
    expect(ids(messagesOf(messages, "a"))).toEqual(["1", "3", "4"]);
    expect(ids(ofA)).toEqual(["1", "3"]);
    expect(messagesOf(messages, "b")).toBe(ofB);
    expect(newestAgentMessage(messages, "a")?.id).toBe("4");
    expect(newestAgentMessage(messages, "c")).toBeUndefined();

    const replaced = [message("9", "b")];
    expect(messagesOf(replaced, "a")).toEqual([]);
    expect(ids(messagesOf(replaced, "b"))).toEqual(["9"]);
    // An older list is read as it was.
    expect(ids(messagesOf(messages, "b"))).toEqual(["2"]);
  });
});
