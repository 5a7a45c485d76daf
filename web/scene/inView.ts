import { Vector3, type Camera, type Object3D } from "three";

const point = new Vector3();
/** How far past the view's edge (in view units, the view spans -1 to 1) an object's origin may be while part of it still shows. */
const margin = 0.2;

/** Whether the object is shown (it and every parent visible) and its origin lies in or near the camera's view. */
export function inView(object: Object3D, camera: Camera): boolean {
  for (let node: Object3D | null = object; node; node = node.parent) if (!node.visible) return false;
  object.getWorldPosition(point).project(camera);
  const edge = 1 + margin;
  return Math.abs(point.x) <= edge && Math.abs(point.y) <= edge && Math.abs(point.z) <= 1;
}
