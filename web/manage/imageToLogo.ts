import { logoEncoding, type EncodableCanvas } from "./logoEncoding";
import { svgLogoSize, svgWithSize } from "./svgLogoSize";

/** No side of a logo made here is longer than this many pixels. */
export const logoMaxSide = 256;

/** A logo data URL is at most this long: logos travel inside every snapshot. */
export const logoPngLimit = 300_000;

const unreadable = () => new Error("No se pudo leer la imagen");

/** The logo's canvas size: scaled down to fit `logoMaxSide`, never enlarged, at least one pixel. */
export function logoCanvasSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, logoMaxSide / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

function loadImage(file: Blob): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(file);
    const image = new Image();
    image.onload = () => {
      URL.revokeObjectURL(url);
      resolve(image);
    };
    image.onerror = () => {
      URL.revokeObjectURL(url);
      reject(unreadable());
    };
    image.src = url;
  });
}

/**
 * An SVG file with the size its logo is drawn at written on its root. Engines
 * disagree on an SVG without width and height: one lays it out at a made-up
 * 300 × 150 and crops it, another refuses it; with the size written out both
 * draw the same picture. An SVG that gives neither a size nor a viewBox is refused.
 */
async function sizedSvg(file: Blob): Promise<Blob> {
  const text = await file.text();
  const svg = new DOMParser().parseFromString(text, "image/svg+xml").documentElement;
  const size = svgLogoSize(svg, logoMaxSide);
  if (size === null) throw unreadable();
  // Drawn at the logo's own size: a vector drawing is not made as a large bitmap first.
  return new Blob([svgWithSize(svg, size, logoCanvasSize(size.width, size.height))], { type: "image/svg+xml" });
}

/** The decoded picture with its own size; an image without one fails to become a bitmap. */
async function decodedPicture(image: HTMLImageElement): Promise<{ source: CanvasImageSource; width: number; height: number; close(): void }> {
  if (typeof createImageBitmap === "function") {
    const bitmap = await createImageBitmap(image);
    return { source: bitmap, width: bitmap.width, height: bitmap.height, close: () => bitmap.close() };
  }
  return { source: image, width: image.naturalWidth, height: image.naturalHeight, close: () => undefined };
}

function smallerCanvas(canvas: HTMLCanvasElement, scale: number): EncodableCanvas | null {
  const smaller = document.createElement("canvas");
  smaller.width = Math.max(1, Math.floor(canvas.width * scale));
  smaller.height = Math.max(1, Math.floor(canvas.height * scale));
  const context = smaller.getContext("2d");
  if (!context) return null;
  context.drawImage(canvas, 0, 0, smaller.width, smaller.height);
  return smaller;
}

function isOpaque(context: CanvasRenderingContext2D, width: number, height: number): boolean {
  const pixels = context.getImageData(0, 0, width, height).data;
  for (let alpha = 3; alpha < pixels.length; alpha += 4) if (pixels[alpha] !== 255) return false;
  return true;
}

/**
 * Turns an image file into a logo data URL. Fails with "No se pudo leer la
 * imagen" when the file is no image, the image has no size of its own (an
 * SVG with neither width and height nor a viewBox) or the canvas cannot be
 * read back.
 */
export async function imageToLogo(file: Blob): Promise<string> {
  try {
    const image = await loadImage(file.type === "image/svg+xml" ? await sizedSvg(file) : file);
    const picture = await decodedPicture(image);
    try {
      if (!(picture.width > 0 && picture.height > 0)) throw unreadable();
      const size = logoCanvasSize(picture.width, picture.height);
      const canvas = document.createElement("canvas");
      canvas.width = size.width;
      canvas.height = size.height;
      const context = canvas.getContext("2d");
      if (!context) throw unreadable();
      context.drawImage(picture.source, 0, 0, size.width, size.height);
      const logo = logoEncoding(canvas, {
        limit: logoPngLimit,
        opaque: () => isOpaque(context, size.width, size.height),
        smaller: (scale) => smallerCanvas(canvas, scale),
      });
      if (logo === null) throw unreadable();
      return logo;
    } finally {
      picture.close();
    }
  } catch {
    throw unreadable();
  }
}
