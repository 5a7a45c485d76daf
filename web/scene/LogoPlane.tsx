import type { ThreeElements } from "@react-three/fiber";
import { useEffect, useMemo } from "react";
import { MeshBasicMaterial, SRGBColorSpace, Texture } from "three";
import { plane } from "./geometries";

/** Image plane size with the long side equal to `size`. */
export function logoSize(imageWidth: number, imageHeight: number, size: number): { width: number; height: number } {
  const ratio = imageWidth / imageHeight;
  const a = Number.isFinite(ratio) && ratio > 0 ? ratio : 1;
  return a >= 1 ? { width: size, height: size / a } : { width: size * a, height: size };
}

type LogoPlaneProps = Omit<ThreeElements["group"], "ref" | "children"> & { picture: HTMLImageElement; size?: number };

/** A decoded picture on a white backing, its long side `size` units. */
export function LogoPlane({ picture, size = 1.1, ...placement }: LogoPlaneProps) {
  const texture = useMemo(() => {
    const made = new Texture(picture);
    made.colorSpace = SRGBColorSpace;
    made.anisotropy = 4;
    made.needsUpdate = true;
    return made;
  }, [picture]);
  const backing = useMemo(() => new MeshBasicMaterial({ color: "#FFFFFF", toneMapped: false }), []);
  const material = useMemo(() => new MeshBasicMaterial({ map: texture, transparent: true, toneMapped: false }), [texture]);
  useEffect(() => () => texture.dispose(), [texture]);
  useEffect(() => () => backing.dispose(), [backing]);
  useEffect(() => () => material.dispose(), [material]);
  const { width, height } = logoSize(picture.naturalWidth || picture.width, picture.naturalHeight || picture.height, size);
  return (
    <group name="logo" {...placement}>
      <mesh geometry={plane(1, 1)} material={backing} scale={[width + 0.12, height + 0.12, 1]} position={[0, 0, -0.005]} />
      <mesh geometry={plane(1, 1)} material={material} scale={[width, height, 1]} />
    </group>
  );
}
