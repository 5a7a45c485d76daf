import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { directResizes, directResizesIn } from "./resizes";

const repository = fileURLToPath(new URL("../..", import.meta.url));

describe("the browser tests resize the page", () => {
  it("only through the helper that waits for the page to hear of it", () => {
    expect(directResizesIn(repository)).toEqual([]);
  });

  it.each([
    { case: "a direct resize", source: "  await page.setViewportSize({ width: 900, height: 700 });", found: ["a.e2e.ts:1"] },
    { case: "a resize of another page, on a later line", source: "const x = 1;\nawait other.setViewportSize (size);", found: ["a.e2e.ts:2"] },
    { case: "the helper", source: "await resizeViewport(page, { width: 900, height: 700 });", found: [] },
  ])("the check finds $case", ({ source, found }) => {
    expect(directResizes(source, "a.e2e.ts")).toEqual(found);
  });
});
