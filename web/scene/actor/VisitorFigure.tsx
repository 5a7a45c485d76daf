import { Html } from "@react-three/drei";
import { memo, useMemo } from "react";
import { useShallow } from "zustand/react/shallow";
import { folderName } from "../../core/format";
import type { Look, Visitor } from "../../core/records";
import { appStore, useAppStore } from "../../core/store";
import { AvatarFigure } from "../avatar/AvatarFigure";
import { ghostGrey } from "../materials";
import { toolIcon } from "./badges";
import { hitAreaGeometry, hitAreaMaterial } from "./hitArea";
import { SelectionRing } from "./SelectionRing";
import { useFigurePointer } from "./useFigurePointer";
import { motion as timing, visitorSpot } from "./spots";
import { StatusBadge } from "./StatusBadge";
import { useFresh } from "./useFresh";
import { visitorHeadShape } from "./visitorHead";
import "../scene.css";

/** The grey ghost of a Claude Code session running outside the building, standing in the open front corner. */
export const VisitorFigure = memo(function VisitorFigure({ visitor, index, overlays = true }: { visitor: Visitor; index: number; overlays?: boolean }) {
  const { selected, tool } = useAppStore(
    useShallow((state) => ({
      selected: state.selectedVisitorId === visitor.id,
      tool: Object.hasOwn(state.toolFlash, visitor.id) ? state.toolFlash[visitor.id] : undefined,
    })),
  );
  const { hovered, onClick, onPointerOver, onPointerOut } = useFigurePointer(overlays, () =>
    appStore.getState().selectVisitor(visitor.id),
  );
  const toolFresh = useFresh(tool?.ts, timing.toolBadgeMs);
  const look = useMemo<Look>(
    () => ({ bodyColor: ghostGrey, skinTone: ghostGrey, accent: ghostGrey, accessory: "none", headShape: visitorHeadShape(visitor.id) }),
    [visitor.id],
  );
  const spot = visitorSpot(index);
  const highlighted = overlays && (selected || hovered);

  return (
    <group name={`visitor:${visitor.id}`} position={[spot.x, 0, spot.z]} rotation={[0, Math.PI / 4, 0]}>
      <AvatarFigure look={look} pose="standing" ghost />
      {overlays ? (
        <>
          <mesh name="hit-area" geometry={hitAreaGeometry} material={hitAreaMaterial} position={[0, 0.65, 0]} onClick={onClick} onPointerOver={onPointerOver} onPointerOut={onPointerOut} />
          {highlighted ? <SelectionRing faint={!selected} /> : null}
          {toolFresh && tool ? <StatusBadge badge={{ kind: "tool", text: toolIcon(tool.tool) }} height={highlighted ? 2.1 : 1.85} owner={visitor.id} /> : null}
          {highlighted ? (
            <Html position={[0, 1.72, 0]} center zIndexRange={[30, 0]} pointerEvents="none">
              <div className={`figure-label visitor${selected ? " selected" : ""}`} data-owner={visitor.id}>
                visitante <span className="lighter">· {folderName(visitor.cwd)}</span>
              </div>
            </Html>
          ) : null}
        </>
      ) : null}
    </group>
  );
});
