import { describe, expect, it } from "vitest";
import type { Message } from "../../core/records";
import { chooseBadge, toolIcon } from "./badges";
import { newestAgentMessage } from "./latestMessages";
import { stateToPose } from "./spots";
import { visitorHeadShape } from "./visitorHead";

describe("badges", () => {
  it.each([
    [{ state: "working", freshTool: "bash", freshMessage: "hola" }, { kind: "tool", text: ">_" }],
    [{ state: "waiting-approval", freshTool: null, freshMessage: "hola" }, { kind: "bubble", text: "hola" }],
    [{ state: "waiting-approval", freshTool: null, freshMessage: null }, { kind: "approval", text: "?" }],
    [{ state: "error", freshTool: null, freshMessage: null }, { kind: "error", text: "!" }],
    [{ state: "paused", freshTool: "read", freshMessage: "hola" }, { kind: "paused", text: "Zz" }],
    [{ state: "thinking", freshTool: null, freshMessage: null }, { kind: "thinking", text: "…" }],
    [{ state: "idle", freshTool: null, freshMessage: null }, null],
    [{ state: "talking", freshTool: null, freshMessage: null }, null],
  ])("%j shows %j", (inputs, badge) => {
    expect(chooseBadge(inputs)).toEqual(badge);
  });

  it("gives unknown tools the gear", () => {
    expect(["read", "write", "bash", "web", "done", "grep", "constructor"].map(toolIcon)).toEqual(["📄", "✏️", ">_", "🌐", "✓", "⚙", "⚙"]);
  });
});

describe("poses by state", () => {
  it.each([
    ["idle", "sitting"],
    ["working", "sitting-typing"],
    ["thinking", "sitting-thinking"],
    ["talking", "sitting"],
    ["paused", "sleeping"],
    ["waiting-approval", "standing"],
    ["error", "standing"],
    ["dancing", "sitting"],
    ["toString", "sitting"],
  ])("%s sits as %s", (state, pose) => {
    expect(stateToPose(state)).toBe(pose);
  });
});

describe("visitor heads", () => {
  it.each([
    ["abc", "round"],
    ["abd", "box"],
    ["abe", "tall"],
    ["", "round"],
  ])("%j gets a %s head", (id, shape) => {
    expect(visitorHeadShape(id)).toBe(shape);
  });
});

describe("newest agent message", () => {
  const message = (id: string, agentId: string, role: "agent" | "user" = "agent"): Message => ({ id, agentId, role, text: id, ts: "2026-12-13T10:00:00.000Z" });

  it("follows appended lines and rebuilds after a replaced list", () => {
    const first = [message("1", "a"), message("2", "b"), message("3", "a", "user")];
    expect(newestAgentMessage(first, "a")?.id).toBe("1");
    const appended = [...first, message("4", "a"), message("5", "b", "user")];
    expect(newestAgentMessage(appended, "a")?.id).toBe("4");
    expect(newestAgentMessage(appended, "b")?.id).toBe("2");
    const replaced = [message("9", "b")];
    expect(newestAgentMessage(replaced, "a")).toBeUndefined();
    expect(newestAgentMessage(replaced, "b")?.id).toBe("9");
  });
});
