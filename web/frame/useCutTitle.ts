import { useLayoutEffect, useState, type RefObject } from "react";

/**
 * The tooltip of a text that may be cut with an ellipsis: while the element
 * shows less than its whole text, the whole text comes first, then `tooltip`.
 */
export function useCutTitle(element: RefObject<HTMLElement | null>, text: string, tooltip: string): string {
  const [cut, setCut] = useState(false);
  useLayoutEffect(() => {
    const shown = element.current;
    if (!shown || typeof ResizeObserver === "undefined") return;
    const measure = () => setCut(shown.scrollWidth > shown.clientWidth + 1);
    const observer = new ResizeObserver(measure);
    observer.observe(shown);
    measure();
    return () => observer.disconnect();
  }, [element, text]);
  return cut ? `${text}\n${tooltip}` : tooltip;
}
