import { useLayoutEffect, type RefObject } from "react";

/**
 * Keeps an open dialog's size while its content changes: it grows when its
 * content needs more room (up to the window, then its body scrolls) but
 * never shrinks back, so the buttons and fields under the pointer stay put
 * as results, tabs or answers come and go. A new dialog starts afresh.
 */
export function useSteadySize(box: RefObject<HTMLElement | null>, dialogKey: string): void {
  useLayoutEffect(() => {
    const element = box.current;
    if (!element || typeof ResizeObserver !== "function") return;
    element.style.minHeight = "";
    let tallest = 0;
    const keep = () => {
      // The layout height: the opening animation scales the box, which must not count.
      const height = element.offsetHeight;
      if (height <= tallest) return;
      tallest = height;
      element.style.minHeight = `${height}px`;
    };
    keep();
    const observer = new ResizeObserver(keep);
    observer.observe(element);
    return () => observer.disconnect();
  }, [box, dialogKey]);
}
