import { describe, expect, it } from "vitest";
import { isApiKey } from "./setupPaths";

describe("setup paths and keys", () => {
  const twenty = "abcdefghij_KLMNOP-123".slice(0, 20);
  it.each([
    ["the prefix and 19 allowed characters", `sk-ant-${twenty.slice(0, 19)}`, false],
    ["the prefix and 20 allowed characters", `sk-ant-${twenty}`, true],
    ["padded with blanks", `  sk-ant-${twenty}  `, true],
    ["a blank inside", `sk-ant-${twenty.slice(0, 10)} ${twenty.slice(10)}`, false],
    ["a character outside the set", `sk-ant-${twenty}é`, false],
    ["another prefix", `sk-xyz-${twenty}`, false],
    ["empty", "", false],
  ])("%s", (_name, key, valid) => {
    expect(isApiKey(key)).toBe(valid);
  });
});
