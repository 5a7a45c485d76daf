import { useFrame } from "@react-three/fiber";
import { useRef, type ReactNode } from "react";
import type { Group } from "three";

/** Turns its content about the vertical axis at `speed` radians per second. */
export function Turntable({ speed = 0.35, children }: { speed?: number; children: ReactNode }) {
  const group = useRef<Group>(null);
  useFrame((_, delta) => {
    if (group.current) group.current.rotation.y += speed * delta;
  });
  return <group ref={group}>{children}</group>;
}
