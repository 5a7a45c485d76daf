import { useEffect, useState } from "react";
import type { KeyedMap } from "../core/keyedMap";
import type { Task } from "../core/records";
import { appStore } from "../core/store";

/**
 * How often at most the open board takes the store's tasks while they keep
 * changing. A busy building can change dozens of tasks a second; redrawing
 * the board for each costs a layout of every drawn card, and nobody reads
 * cards that move faster than this.
 */
export const boardRedrawGapMs = 200;

/**
 * The store's tasks for the board: a change after a quiet spell at once, and
 * the changes of a burst together, at most once every `gapMs`, the last of
 * them always.
 */
export function usePacedTasks(gapMs: number = boardRedrawGapMs): KeyedMap<Task> {
  const [tasks, setTasks] = useState(() => appStore.getState().tasks);
  useEffect(() => {
    let takenAt = -Infinity;
    let pending: ReturnType<typeof setTimeout> | undefined;
    const take = () => {
      pending = undefined;
      takenAt = Date.now();
      setTasks(appStore.getState().tasks);
    };
    const stopWatching = appStore.subscribe((state, before) => {
      if (state.tasks === before.tasks || pending !== undefined) return;
      // Bounded both ways: a clock set back must not hold the board.
      const wait = Math.min(gapMs, takenAt + gapMs - Date.now());
      if (wait <= 0) take();
      else pending = setTimeout(take, wait);
    });
    // A change between the first drawing and this subscription.
    setTasks(appStore.getState().tasks);
    return () => {
      stopWatching();
      clearTimeout(pending);
    };
  }, [gapMs]);
  return tasks;
}
