import { describe, expect, it } from "vitest";
import { drawnRange, firstPage } from "./taskBoard";

describe("the cards a column draws", () => {
  // Pages of 20: a task to reveal moves the asked range, by whole pages and keeping its length, to hold it.
  it.each([
    ["a long column, nothing to reveal", 130, firstPage, -1, [0, 20]],
    ["a short column", 7, firstPage, -1, [0, 7]],
    ["an empty column", 0, firstPage, -1, [0, 0]],
    ["the task on the first page", 130, firstPage, 19, [0, 20]],
    ["the task just past it", 130, firstPage, 20, [20, 40]],
    ["the task far down", 5000, firstPage, 4999, [4980, 5000]],
    ["the task within pages asked for", 130, { from: 20, to: 80 }, 70, [20, 80]],
    ["the task above pages asked for", 130, { from: 60, to: 100 }, 5, [0, 40]],
    ["the task below pages asked for", 130, { from: 0, to: 40 }, 125, [120, 130]],
    ["a column that shrank under its range", 45, { from: 60, to: 80 }, -1, [40, 45]],
    ["a column that shrank to one page", 20, { from: 20, to: 40 }, -1, [0, 20]],
  ])("%s", (_, total, asked, revealAt, [from, to]) => {
    expect(drawnRange(total, asked, revealAt)).toEqual({ from, to });
  });
});
