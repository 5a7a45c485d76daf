import { MeshBasicMaterial } from "three";
import { box } from "../geometries";

/**
 * The invisible box a figure is picked by. Its material is never drawn (the
 * ray still finds the box), so a building full of figures costs no draw
 * calls for it.
 */
export const hitAreaGeometry = box(0.7, 1.35, 0.7);
export const hitAreaMaterial = new MeshBasicMaterial({ transparent: true, opacity: 0, depthWrite: false, visible: false });

export function setPageCursor(pointer: boolean): void {
  document.body.style.cursor = pointer ? "pointer" : "";
}
