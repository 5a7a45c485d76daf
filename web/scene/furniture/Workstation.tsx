import type { ThreeElements } from "@react-three/fiber";
import { Chair } from "./Chair";
import { Desk } from "./Desk";
import { Keyboard } from "./Keyboard";
import { Monitor } from "./Monitor";

/** A chair at the seat spot and, 0.55 in front of it, a desk with its monitor turned towards the chair and a keyboard. */
export function Workstation({
  monitorOn = false,
  chairColor,
  ...placement
}: Omit<ThreeElements["group"], "ref" | "children"> & { monitorOn?: boolean; chairColor?: string }) {
  return (
    <group {...placement}>
      <Chair color={chairColor} />
      <group position={[0, 0, 0.55]}>
        <Desk />
        <Monitor on={monitorOn} position={[-0.42, 0.75, 0.1]} rotation={[0, -0.55, 0]} />
        <Keyboard position={[0, 0.75, -0.25]} />
      </group>
    </group>
  );
}
