import type { ThreeElements } from "@react-three/fiber";
import { box, plane } from "../geometries";
import { palette } from "../palette";
import { Part } from "./Part";

const screenLit = { emissive: palette.screenOn, emissiveIntensity: 0.6 };
const statusLit = { emissive: "#7CE0A8", emissiveIntensity: 1 };

/**
 * The parts of a monitor that follow its agent: lit, the screen glows and the
 * status light turns green. The frame around them is still furniture, merged
 * with the rest of the storey.
 */
export function MonitorScreen({ on = false, ...placement }: Omit<ThreeElements["group"], "ref" | "children"> & { on?: boolean }) {
  return (
    <group {...placement}>
      <Part
        name={on ? "screen-on" : "screen-off"}
        geometry={plane(0.56, 0.32)}
        color={on ? palette.screenOn : palette.screenOff}
        extras={on ? screenLit : undefined}
        position={[0, 0.36, -0.021]}
        rotation={[0, Math.PI, 0]}
        cast={false}
      />
      <Part
        geometry={box(0.05, 0.025, 0.03)}
        color={on ? "#7CE0A8" : palette.metal}
        extras={on ? statusLit : undefined}
        position={[0.27, 0.56, 0]}
        cast={false}
      />
    </group>
  );
}
