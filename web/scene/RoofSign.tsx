import { Html } from "@react-three/drei";
import { box } from "./geometries";
import { Part } from "./furniture/Part";
import { MaterialScope } from "./MaterialScope";
import { useFirstFrameReady } from "./useFirstFrameReady";
import "./scene.css";

const roofGlass = { transparent: true, opacity: 0.55 };

/** Shown from the frame after it is added, so it never flashes at the origin before it is placed. */
function RoofOverlay({ onCreate }: { onCreate: () => void }) {
  const ready = useFirstFrameReady();
  if (!ready) return null;
  return (
    <Html position={[0, 1.2, 0]} center zIndexRange={[25, 0]}>
      <div className="available-sign">
        <span>Disponible</span>
        <button type="button" className="btn primary" onClick={onCreate}>
          + Nuevo piso
        </button>
      </div>
    </Html>
  );
}

/** The free plate above the top floor, with the "+ Nuevo piso" sign floating over it. */
export function RoofSign({
  onCreate,
  overlays = true,
  position,
  visible,
}: {
  onCreate: () => void;
  overlays?: boolean;
  position?: [number, number, number];
  visible?: boolean;
}) {
  return (
    <group name="roof" position={position} visible={visible}>
      <MaterialScope>
        <Part geometry={box(12, 0.2, 8)} color="#D9D3C6" extras={roofGlass} position={[0, -0.11, 0]} cast={false} receive />
      </MaterialScope>
      {overlays ? <RoofOverlay onCreate={onCreate} /> : null}
    </group>
  );
}
