import { useFrame } from "@react-three/fiber";
import { useEffect, useMemo, useRef } from "react";
import { MeshBasicMaterial, type Mesh } from "three";
import { detailFor } from "../avatar/figureGeometry";
import { useRequestFrame } from "../frameDemand";
import { ring } from "../geometries";
import { inView } from "../inView";
import { palette } from "../palette";
import { idleMotionDemand } from "../restingPace";

/** The flat ring under a hovered (faint) or selected figure; a selected figure's ring pulses. */
export function SelectionRing({ faint = false }: { faint?: boolean }) {
  const mesh = useRef<Mesh>(null);
  const material = useMemo(
    () => new MeshBasicMaterial({ color: palette.selection, transparent: true, opacity: faint ? 0.45 : 0.95, toneMapped: false }),
    [faint],
  );
  useEffect(() => () => material.dispose(), [material]);
  const requestFrame = useRequestFrame();
  // The pulse is a small motion, drawn at the pace of the figures' idle motion.
  useFrame((state) => {
    if (!mesh.current) return;
    const size = faint ? 1 : 1 + 0.04 * Math.sin(4 * state.clock.elapsedTime);
    mesh.current.scale.set(size, size, 1);
    if (!faint && inView(mesh.current, state.camera)) requestFrame(idleMotionDemand(detailFor(state.camera)));
  });
  return <mesh ref={mesh} name="selection-ring" geometry={ring(0.42, 0.52, 32)} material={material} position={[0, 0.015, 0]} rotation={[-Math.PI / 2, 0, 0]} />;
}
