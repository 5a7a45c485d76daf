import { useEffect, useState } from "react";

type Present<T> = T | null | undefined;

/**
 * True from a change of `value` to a present value until `ms` after the
 * latest change. The value present when the figure was added counts as
 * already seen, so old tool uses and messages never show.
 */
export function useFresh<T>(value: Present<T>, ms: number): boolean {
  const [seen, setSeen] = useState<Present<T>>(value);
  useEffect(() => {
    if (value === null || value === undefined || value === "") return;
    const timer = setTimeout(() => setSeen(value), ms);
    return () => clearTimeout(timer);
  }, [value, ms]);
  return value !== null && value !== undefined && value !== seen;
}
