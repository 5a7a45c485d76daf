import { useThree } from "@react-three/fiber";
import { createContext, useCallback, useContext } from "react";
import type { Object3D } from "three";
import type { MovedIn } from "./framePacer";
import type { FrameDemand } from "./restingPace";

/** How the parts of a view drawn on demand ask for frames, and where the frame being drawn saw something move. */
export interface FrameDemands {
  /** Asks for a frame; a motion on one storey names it, so that only that storey's shadows are drawn again. */
  request(demand: FrameDemand, storey?: Object3D): void;
  readonly drawing: { movedIn: MovedIn };
}

export const FrameDemandContext = createContext<FrameDemands | null>(null);

/**
 * Asks the view for its next frame for what moves (see restingPace). A view
 * that does not pace its frames (the look preview, the gallery) gets a plain
 * request for a frame.
 */
export function useRequestFrame(): (demand: FrameDemand, storey?: Object3D) => void {
  const demands = useContext(FrameDemandContext);
  const invalidate = useThree((state) => state.invalidate);
  const plain = useCallback(() => invalidate(), [invalidate]);
  return demands ? demands.request : plain;
}
