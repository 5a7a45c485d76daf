import { useEffect, useState, type DependencyList } from "react";

/**
 * The answer of the latest question a dialog asked. Each change of `deps`
 * asks again; the previous answer stays on screen until the new one comes,
 * and an answer to a superseded question, or one arriving after the dialog
 * closed, is dropped.
 */
export function useLatestAnswer<T>(ask: () => Promise<T>, deps: DependencyList): T | undefined {
  const [answer, setAnswer] = useState<{ value: T }>();
  useEffect(() => {
    let current = true;
    void ask().then((value) => {
      if (current) setAnswer({ value });
    });
    return () => {
      current = false;
    };
    // The question is fully described by its dependencies.
  }, deps);
  return answer?.value;
}
