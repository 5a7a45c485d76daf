import { describe, expect, it } from "vitest";
import { mapOfEntries, withEntry } from "../core/keyedMap";
import type { Task } from "../core/records";
import { makeTask } from "../core/testFixtures";
import { shownTasks } from "./taskBoard";

const at = (minute: number) => `2026-12-13T10:${String(minute).padStart(2, "0")}:00.000Z`;

describe("the tasks the board shows", () => {
  const list: Task[] = [
    makeTask({ id: "old", floorId: "f1", agentId: "a1", status: "todo", updatedAt: at(1) }),
    makeTask({ id: "new", floorId: "f1", agentId: "a2", status: "doing", updatedAt: at(9) }),
    makeTask({ id: "elsewhere", floorId: "f2", agentId: "a1", status: "done", updatedAt: at(5) }),
    makeTask({ id: "dropped", floorId: "f1", agentId: "a1", status: "cancelled", updatedAt: at(7) }),
  ];
  const tasks = mapOfEntries(list.map((task) => [task.id, task] as const));

  it.each([
    ["", "", ["new", "elsewhere", "old"]],
    ["f1", "", ["new", "old"]],
    ["", "a1", ["elsewhere", "old"]],
    ["f2", "a2", []],
  ])("floor %j, agent %j: %j", (floorId, agentId, expected) => {
    expect(shownTasks(tasks, floorId, agentId).map((task) => task.id)).toEqual(expected);
  });

  it("are the same list while the tasks stay the same, and a new one after a change", () => {
    const shown = shownTasks(tasks, "f1", "");
    expect(shownTasks(tasks, "f1", "")).toBe(shown);
    const changed = withEntry(tasks, "old", { ...list[0], status: "cancelled" as const });
    expect(shownTasks(changed, "f1", "").map((task) => task.id)).toEqual(["new"]);
    expect(shownTasks(tasks, "f1", "")).toBe(shown);
  });
});
