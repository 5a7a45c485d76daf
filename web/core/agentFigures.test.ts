import { describe, expect, it } from "vitest";
import { defaultEconomySettings } from "./economy";
import type { Economy, EconomyEntry } from "./records";
import { makeAgent, makeTask } from "./testFixtures";
import { approvalText, billedThisMonth, costLabel, tasksDoneToday } from "./agentFigures";

describe("approvalText", () => {
  it.each([
    ["esperando aprobación: npm install", "npm install"],
    ["esperando aprobación:   \tgit push", "git push"],
    ["esperando aprobación:", ""],
    ["esperando aprobación:npm test", "npm test"],
    ["npm test (esperando aprobación: sí)", "npm test (esperando aprobación: sí)"],
    ["Esperando aprobación: npm test", "Esperando aprobación: npm test"],
    [" esperando aprobación: npm test", " esperando aprobación: npm test"],
    ["borrar dist/\ny build/", "borrar dist/\ny build/"],
  ])("%j is shown as %j", (description, shown) => {
    expect(approvalText(description)).toBe(shown);
  });
});

// Local times, so the day and month keys do not depend on the machine's time zone.
const now = new Date(2026, 11, 13, 12, 0);
const local = (month: number, day: number, hour = 12) => new Date(2026, month, day, hour).toISOString();

function entry(fields: Partial<EconomyEntry> & { id: string }): EconomyEntry {
  return { ts: local(11, 5), account: "f1", kind: "invoice", amount: 330, agentId: "a1", note: "", ...fields };
}

describe("billedThisMonth", () => {
  it("nets the agent's invoices and voids of the present month only", () => {
    const economy: Economy = {
      settings: defaultEconomySettings,
      balances: {},
      month: [
        entry({ id: "1", amount: 330 }),
        entry({ id: "2", amount: 880, ts: local(11, 1, 0) }),
        entry({ id: "3", kind: "invoice-void", amount: -880 }),
        entry({ id: "4", kind: "salary", amount: -120 }),
        entry({ id: "5", agentId: "a2", amount: 100 }),
        // Left in the list from last month until the next snapshot.
        entry({ id: "6", amount: 300, ts: local(10, 30, 23) }),
      ],
    };
    expect(billedThisMonth(economy, "a1", now)).toBe(330);
    expect(billedThisMonth({ ...economy, month: [entry({ id: "v", kind: "invoice-void", amount: -110 })] }, "a1", now)).toBe(-110);
    expect(billedThisMonth(null, "a1", now)).toBe(0);
  });
});

describe("tasksDoneToday", () => {
  it("counts the agent's done tasks whose last change falls on today's local date", () => {
    const tasks = Object.fromEntries(
      [
        makeTask({ id: "t1", floorId: "f1", agentId: "a1", status: "done", updatedAt: local(11, 13, 0), createdAt: local(11, 1) }),
        makeTask({ id: "t2", floorId: "f1", agentId: "a1", status: "done", updatedAt: local(11, 12, 23) }),
        makeTask({ id: "t3", floorId: "f1", agentId: "a1", status: "doing", updatedAt: local(11, 13) }),
        makeTask({ id: "t4", floorId: "f1", agentId: "a2", status: "done", updatedAt: local(11, 13) }),
        makeTask({ id: "t5", floorId: "f1", agentId: "a1", status: "done", updatedAt: local(11, 13, 23) }),
      ].map((task) => [task.id, task]),
    );
    expect(tasksDoneToday(tasks, "a1", now)).toBe(2);
  });
});

describe("costLabel", () => {
  const tooltip = "Equivalente en precio de API; con el plan no se cobra aparte";
  it.each([
    ["plan", "anthropic", "Costo (estimado)", tooltip],
    ["plan", "ollama", "Costo", tooltip],
    ["api", "anthropic", "Costo", undefined],
    [null, "anthropic", "Costo", undefined],
  ] as const)("auth %s, provider %s: %j", (auth, provider, label, title) => {
    const agent = makeAgent({ id: "a1", floorId: "f1", model: { provider, model: "x" } });
    expect(costLabel(auth, agent)).toEqual({ label, tooltip: title });
  });
});
