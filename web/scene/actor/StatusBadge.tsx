import { Html } from "@react-three/drei";
import { useFirstFrameReady } from "../useFirstFrameReady";
import { badgeStyle, type Badge } from "./badges";
import "../scene.css";

/**
 * One badge over a figure: a round chip or a speech bubble. The element is
 * kept while one badge follows another, so its pop-in plays only when a
 * badge appears where there was none.
 */
export function StatusBadge({ badge, height, owner }: { badge: Badge; height: number; owner?: string }) {
  const ready = useFirstFrameReady();
  if (!ready) return null;
  const style = badgeStyle[badge.kind];
  return (
    <Html position={[0, height, 0]} center zIndexRange={[20, 0]} pointerEvents="none">
      <div
        className={`status-badge ${style.shape}`}
        data-badge={badge.kind}
        data-owner={owner}
        style={{ color: style.color, background: style.background }}
      >
        {badge.text}
      </div>
    </Html>
  );
}
