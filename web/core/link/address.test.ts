import { describe, expect, it } from "vitest";
import { backendUrl, backendUrlFor, simulatorFallbackMs } from "./address";

describe("the backend address", () => {
  it("uses port 4317 inside the shell and 4000 elsewhere", () => {
    expect(backendUrlFor(true)).toBe("http://127.0.0.1:4317");
    expect(backendUrlFor(false)).toBe("http://127.0.0.1:4000");
    // Tests run without the shell's bridge.
    expect(backendUrl).toBe("http://127.0.0.1:4000");
    expect(simulatorFallbackMs).toBe(1500);
  });
});
