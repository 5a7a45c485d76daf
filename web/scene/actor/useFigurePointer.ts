import type { ThreeEvent } from "@react-three/fiber";
import { useEffect, useState } from "react";
import { setPageCursor } from "./hitArea";

/**
 * Hover and click of a figure in the building: hovering shows the pointer
 * cursor, a click selects. While the figure's overlays are hidden (its
 * storey is dimmed) it is not hovered.
 */
export function useFigurePointer(overlays: boolean, select: () => void) {
  const [hovered, setHovered] = useState(false);

  useEffect(() => () => setPageCursor(false), []);
  useEffect(() => {
    if (!overlays && hovered) {
      setHovered(false);
      setPageCursor(false);
    }
  }, [overlays, hovered]);

  return {
    hovered,
    onClick(event: ThreeEvent<MouseEvent>) {
      event.stopPropagation();
      select();
    },
    onPointerOver(event: ThreeEvent<PointerEvent>) {
      event.stopPropagation();
      setHovered(true);
      setPageCursor(true);
    },
    onPointerOut() {
      setHovered(false);
      setPageCursor(false);
    },
  };
}
