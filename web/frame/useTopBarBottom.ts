import { useLayoutEffect, type RefObject } from "react";

/** The style variable that holds the top bar's lower edge, in pixels from the top of the window. */
export const topBarBottomVariable = "--top-bar-bottom";

/**
 * Keeps `--top-bar-bottom` on the document equal to the bar's lower edge, so
 * the side panels start under the bar also where it wraps onto more lines.
 */
export function useTopBarBottom(bar: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const element = bar.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const root = document.documentElement;
    const update = () => root.style.setProperty(topBarBottomVariable, `${Math.ceil(element.getBoundingClientRect().bottom)}px`);
    const observer = new ResizeObserver(update);
    observer.observe(element);
    update();
    return () => {
      observer.disconnect();
      root.style.removeProperty(topBarBottomVariable);
    };
  }, [bar]);
}
