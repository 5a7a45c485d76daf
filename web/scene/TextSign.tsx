import type { ThreeElements } from "@react-three/fiber";
import { useEffect, useMemo } from "react";
import { CanvasTexture, LinearFilter, MeshBasicMaterial, SRGBColorSpace } from "three";
import { plane } from "./geometries";
import { renderQuality } from "./renderQuality";

const fontFamily = 'Inter, "Segoe UI", system-ui, sans-serif';

export interface SignPicture {
  material: MeshBasicMaterial;
  /** Plane size in multiples of the sign's height: width and 1.4. */
  aspect: number;
  /** Width of the written text alone, in multiples of the sign's height. */
  textWidth: number;
}

/** Draws one line of text into a texture once; the plane shows it without lighting. */
export function drawSign(text: string, color: string, weight: number): SignPicture {
  const { fontSize, mipmaps } = renderQuality().signs;
  const canvas = document.createElement("canvas");
  const context = canvas.getContext("2d", { willReadFrequently: true });
  const font = `${weight} ${fontSize}px ${fontFamily}`;
  let width = 0;
  if (context) {
    context.font = font;
    width = context.measureText(text).width;
  }
  const unroundedWidth = width + 0.4 * fontSize;
  const unroundedHeight = 1.4 * fontSize;
  canvas.width = Math.floor(Math.ceil(width) + 0.4 * fontSize);
  canvas.height = Math.floor(unroundedHeight);
  if (context) {
    context.font = font;
    context.fillStyle = color;
    context.textAlign = "center";
    context.textBaseline = "middle";
    context.fillText(text, unroundedWidth / 2, canvas.height / 2);
  }
  const texture = new CanvasTexture(canvas);
  texture.colorSpace = SRGBColorSpace;
  if (mipmaps) {
    texture.anisotropy = 4;
  } else {
    texture.generateMipmaps = false;
    texture.minFilter = LinearFilter;
  }
  const material = new MeshBasicMaterial({ map: texture, transparent: true, toneMapped: false, depthWrite: false });
  return { material, aspect: unroundedWidth / unroundedHeight, textWidth: width / fontSize };
}

export type TextSignProps = Omit<ThreeElements["group"], "ref" | "children"> & {
  text: string;
  color: string;
  height?: number;
  weight?: number;
  /** When set, a text wider than this is drawn smaller so that it fits. */
  fitWidth?: number;
};

/**
 * One line of text on a flat plane facing +z: one font size spans `height`
 * units with a band of 0.2 × height above and below. The texture is drawn
 * once per text, colour and weight and released when replaced or removed.
 */
export function TextSign({ text, color, height = 0.4, weight = 700, fitWidth, ...placement }: TextSignProps) {
  const picture = useMemo(() => drawSign(text, color, weight), [text, color, weight]);
  useEffect(
    () => () => {
      picture.material.map?.dispose();
      picture.material.dispose();
    },
    [picture],
  );
  const textWidth = picture.textWidth * height;
  const fit = fitWidth !== undefined && textWidth > fitWidth && fitWidth > 0 ? fitWidth / textWidth : 1;
  const planeHeight = 1.4 * height * fit;
  return (
    <group {...placement}>
      <mesh name="sign" geometry={plane(1, 1)} material={picture.material} scale={[planeHeight * picture.aspect, planeHeight, 1]} userData={{ text }} />
    </group>
  );
}
