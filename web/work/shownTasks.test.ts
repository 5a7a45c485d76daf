import { describe, expect, it } from "vitest";
import { mapOfEntries, sharedFrom, valuesOf, withEntry, withoutEntry, type KeyedMap } from "../core/keyedMap";
import type { Task, TaskStatus } from "../core/records";
import { makeTask } from "../core/testFixtures";
import { newestFirst, shownColumns, shownTasks } from "./shownTasks";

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

describe("the tasks the board shows, over a run of changes", () => {
  // A seeded run: every list the board is given must be the one a full sort of that version gives.
  function* randomNumbers(seed: number) {
    let state = seed;
    for (;;) {
      state = (state * 1_103_515_245 + 12_345) % 2 ** 31;
      yield state / 2 ** 31;
    }
  }
  const statuses: TaskStatus[] = ["todo", "doing", "waiting", "interrupted", "done", "cancelled"];
  const filters = [
    ["", "", undefined],
    ["f1", "", undefined],
    ["f1", "a2", undefined],
    ["", "a3", undefined],
    ["", "", "todo"],
    ["f2", "", "done"],
  ] as const;
  const fullSort = (tasks: KeyedMap<Task>, floorId: string, agentId: string, status: TaskStatus | undefined) =>
    [...valuesOf(tasks)]
      .filter(
        (t) =>
          t.status !== "cancelled" &&
          (!status || t.status === status) &&
          (!floorId || t.floorId === floorId) &&
          (!agentId || t.agentId === agentId),
      )
      .sort(newestFirst)
      .map((t) => t.id);

  it.each([
    ["a few tasks", 12],
    ["many tasks, in a shared map", sharedFrom * 4],
  ])("%s: one change at a time, several at once, and going back to an older version", (_, count) => {
    const random = randomNumbers(count);
    const pick = <T,>(items: readonly T[]) => items[Math.floor(random.next().value! * items.length)];
    const minute = () => at(Math.floor(random.next().value! * 60));
    const someTask = (id: string) =>
      makeTask({ id, floorId: pick(["f1", "f2"]), agentId: pick(["a1", "a2", "a3"]), status: pick(statuses), updatedAt: minute() });
    let tasks: KeyedMap<Task> = mapOfEntries(Array.from({ length: count }, (_, i) => [`t${i}`, someTask(`t${i}`)] as const));
    const versions: KeyedMap<Task>[] = [tasks];
    for (let step = 0; step < 300; step++) {
      const id = `t${Math.floor(random.next().value! * count * 1.2)}`;
      const roll = random.next().value!;
      if (roll < 0.1) tasks = withoutEntry(tasks, id);
      else if (roll < 0.2) tasks = withEntry(tasks, id, { ...someTask(id), updatedAt: tasks[id]?.updatedAt ?? minute() });
      else tasks = withEntry(tasks, id, someTask(id));
      versions.push(tasks);
      // Now and then the board is not asked for a version (it was closed), or asked for an older one.
      if (step % 7 === 3) continue;
      const asked = step % 23 === 5 ? pick(versions) : tasks;
      for (const [floorId, agentId, status] of filters) {
        expect(shownTasks(asked, floorId, agentId, status).map((t) => t.id), `step ${step}, ${floorId}/${agentId}/${status}`).toEqual(
          fullSort(asked, floorId, agentId, status),
        );
      }
    }
  });

  it("orders tasks changed at the same time by id", () => {
    const same = "2026-12-13T10:00:00.000Z";
    const tasks = mapOfEntries(["b", "c", "a"].map((id) => [id, makeTask({ id, floorId: "f1", updatedAt: same })] as const));
    expect(shownTasks(tasks, "", "").map((t) => t.id)).toEqual(["a", "b", "c"]);
  });
});

describe("the list the board keeps", () => {
  const tasks = mapOfEntries(
    Array.from({ length: sharedFrom + 8 }, (_, i) =>
      [`t${i}`, makeTask({ id: `t${i}`, floorId: i % 2 ? "f1" : "f2", status: i % 5 ? "todo" : "cancelled" })] as const,
    ),
  );
  it.each([
    ["a change to a cancelled task", "same", "t0", { title: "otra" }],
    ["a change to a task of another floor", "same", "t2", { title: "otra" }],
    ["a shown task cancelled", "new", "t1", { status: "cancelled" }],
    ["a cancelled task taken up again", "new", "t5", { status: "todo" }],
    ["a shown task renamed", "new", "t1", { title: "otra" }],
  ] as const)("after %s on the first floor's board: the %s array", (_, expected, id, change) => {
    const shown = shownTasks(tasks, "f1", "");
    const after = shownTasks(withEntry(tasks, id, { ...tasks[id], ...change }), "f1", "");
    expect(after === shown).toBe(expected === "same");
  });
});

describe("a column's tasks", () => {
  it("are the shown tasks of that status, and the same array while that column's tasks stay as they are", () => {
    const tasks = mapOfEntries(
      (["todo", "done", "todo", "cancelled", "done"] as const).map(
        (status, i) => [`t${i}`, makeTask({ id: `t${i}`, floorId: "f1", status, updatedAt: at(i) })] as const,
      ),
    );
    expect(shownTasks(tasks, "", "", "todo").map((t) => t.id)).toEqual(["t2", "t0"]);
    expect(shownTasks(tasks, "", "", "cancelled")).toEqual([]);
    const todo = shownTasks(tasks, "", "", "todo");
    const done = shownTasks(tasks, "", "", "done");
    const finished = withEntry(tasks, "t4", { ...tasks.t4, title: "otra" });
    expect(shownTasks(finished, "", "", "todo")).toBe(todo);
    expect(shownTasks(finished, "", "", "done")).not.toBe(done);
  });

  it("come together as the same array while none of them changes", () => {
    const tasks = mapOfEntries(
      Array.from({ length: sharedFrom + 4 }, (_, i) =>
        [`t${i}`, makeTask({ id: `t${i}`, floorId: i % 2 ? "f1" : "f2", status: i % 3 ? "todo" : "done", updatedAt: at(i % 60) })] as const,
      ),
    );
    const columns = shownColumns(tasks, "f1", "", ["todo", "done"]);
    expect(columns.map((list) => list.length)).toEqual([23, 11]);
    const elsewhere = withEntry(tasks, "t2", { ...tasks.t2, title: "otra" });
    expect(shownColumns(elsewhere, "f1", "", ["todo", "done"])).toBe(columns);
    const here = withEntry(elsewhere, "t3", { ...tasks.t3, status: "todo" as const });
    const moved = shownColumns(here, "f1", "", ["todo", "done"]);
    expect(moved.map((list) => list.length)).toEqual([24, 10]);
    expect(moved[0]).toContain(here.t3);
  });
});
