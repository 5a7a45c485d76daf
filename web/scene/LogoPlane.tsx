import type { ThreeElements } from "@react-three/fiber";
import { useEffect, useMemo, useState } from "react";
import { MeshBasicMaterial, SRGBColorSpace, TextureLoader, type Texture } from "three";
import { plane } from "./geometries";

/** Image plane size with the long side equal to `size`. */
export function logoSize(imageWidth: number, imageHeight: number, size: number): { width: number; height: number } {
  const ratio = imageWidth / imageHeight;
  const a = Number.isFinite(ratio) && ratio > 0 ? ratio : 1;
  return a >= 1 ? { width: size, height: size / a } : { width: size * a, height: size };
}

/** Loads an image source into a texture; nothing while it loads or when it cannot be read. */
function useImageTexture(source: string): Texture | null {
  const [loaded, setLoaded] = useState<{ source: string; texture: Texture } | null>(null);
  useEffect(() => {
    // Only an image data URL is ever loaded: a logo is never a reason to reach out to the network.
    if (!/^data:image\//i.test(source)) return;
    let current = true;
    let texture: Texture | null = null;
    new TextureLoader().load(
      source,
      (arrived) => {
        if (!current) {
          arrived.dispose();
          return;
        }
        arrived.colorSpace = SRGBColorSpace;
        arrived.anisotropy = 4;
        texture = arrived;
        setLoaded({ source, texture: arrived });
      },
      undefined,
      () => {
        // An unreadable logo simply shows nothing on the wall.
      },
    );
    return () => {
      current = false;
      texture?.dispose();
    };
  }, [source]);
  return loaded && loaded.source === source ? loaded.texture : null;
}

type LogoPlaneProps = Omit<ThreeElements["group"], "ref" | "children"> & { source: string; size?: number };

/** An image on a white backing, its long side `size` units. */
export function LogoPlane({ source, size = 1.1, ...placement }: LogoPlaneProps) {
  const texture = useImageTexture(source);
  const backing = useMemo(() => new MeshBasicMaterial({ color: "#FFFFFF", toneMapped: false }), []);
  const picture = useMemo(() => (texture ? new MeshBasicMaterial({ map: texture, transparent: true, toneMapped: false }) : null), [texture]);
  useEffect(() => () => backing.dispose(), [backing]);
  useEffect(() => () => picture?.dispose(), [picture]);
  if (!texture || !picture) return null;
  const image = texture.image as { width?: number; height?: number } | undefined;
  const { width, height } = logoSize(image?.width ?? 0, image?.height ?? 0, size);
  return (
    <group name="logo" {...placement}>
      <mesh geometry={plane(1, 1)} material={backing} scale={[width + 0.12, height + 0.12, 1]} position={[0, 0, -0.005]} />
      <mesh geometry={plane(1, 1)} material={picture} scale={[width, height, 1]} />
    </group>
  );
}
