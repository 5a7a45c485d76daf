import { describe, expect, it } from "vitest";
import { backendUrl, backendUrlFor, isDesktopShellOrigin, simulatorFallbackMs } from "./address";

describe("the backend address", () => {
  it.each<[string | undefined, boolean]>([
    ["http:", false],
    ["https:", false],
    ["file:", false],
    [undefined, false],
    ["niral:", true],
  ])("a page served over %s is inside the shell: %s", (protocol, inside) => {
    expect(isDesktopShellOrigin(protocol)).toBe(inside);
  });

  it("uses port 4317 inside the shell and 4000 elsewhere", () => {
    expect(backendUrlFor(true)).toBe("http://127.0.0.1:4317");
    expect(backendUrlFor(false)).toBe("http://127.0.0.1:4000");
    // Tests run outside any page.
    expect(backendUrl).toBe("http://127.0.0.1:4000");
    expect(simulatorFallbackMs).toBe(1500);
  });
});
