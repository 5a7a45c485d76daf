import type { ThreeElements } from "@react-three/fiber";
import type { BufferGeometry } from "three";
import type { MaterialExtras } from "../materials";
import { useSceneMaterial } from "../MaterialScope";

export type PartProps = Omit<ThreeElements["mesh"], "ref" | "geometry" | "material" | "castShadow" | "receiveShadow"> & {
  geometry: BufferGeometry;
  color: string;
  extras?: MaterialExtras;
  /** Casts shadows unless false. */
  cast?: boolean;
  receive?: boolean;
};

/** One mesh of shared geometry in the storey's `sceneMaterial` of a colour. */
export function Part({ geometry, color, extras, cast = true, receive = false, ...rest }: PartProps) {
  const material = useSceneMaterial(color, extras);
  return <mesh geometry={geometry} material={material} castShadow={cast} receiveShadow={receive} {...rest} />;
}
