import { describe, expect, it } from "vitest";
import { chooseBadge, toolIcon } from "./badges";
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

