import { describe, expect, it } from "vitest";
import { defaultEconomySettings as defaults, taskInvoice } from "./economy";

describe("taskInvoice", () => {
  it.each([
    [{ size: "L", agentId: "a1" }, 880, "Tarea «Logo» (grande) +10 %"],
    [{ size: "M", agentId: "a1" }, 330, "Tarea «Logo» (mediana) +10 %"],
    [{ size: "M", agentId: null }, 300, "Tarea «Logo» (mediana)"],
    [{ agentId: "a1" }, 330, "Tarea «Logo» (mediana) +10 %"],
    [{ size: "S", agentId: "" }, 100, "Tarea «Logo» (pequeña)"],
  ] as const)("%j → %i", (fields, amount, note) => {
    expect(taskInvoice({ title: "Logo", ...fields }, defaults)).toEqual({ amount, note });
  });

  it("adds no suffix when the bonus rounds to nothing", () => {
    const settings = { ...defaults, qualityBonus: 0.004 };
    expect(taskInvoice({ title: "X", size: "S", agentId: "a" }, settings)).toEqual({
      amount: 100,
      note: "Tarea «X» (pequeña)",
    });
    expect(taskInvoice({ title: "X", size: "S", agentId: "a" }, { ...defaults, qualityBonus: 0 }).note).toBe(
      "Tarea «X» (pequeña)",
    );
  });
});
