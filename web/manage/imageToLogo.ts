/** No side of a logo made here is longer than this many pixels. */
export const logoMaxSide = 256;

/** A PNG logo longer than this (as a data URL) is stored as WebP instead: logos travel inside every snapshot. */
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
 * The decoded picture with its own size. A browser lays an SVG without width
 * and height out at a made-up 300 × 150 and may draw it blank; making a
 * bitmap of it fails instead, and so does every other image without a size.
 */
async function decodedPicture(image: HTMLImageElement): Promise<{ source: CanvasImageSource; width: number; height: number; close(): void }> {
  if (typeof createImageBitmap === "function") {
    const bitmap = await createImageBitmap(image);
    return { source: bitmap, width: bitmap.width, height: bitmap.height, close: () => bitmap.close() };
  }
  return { source: image, width: image.naturalWidth, height: image.naturalHeight, close: () => undefined };
}

function encode(canvas: HTMLCanvasElement): string {
  const png = canvas.toDataURL("image/png");
  // A canvas that cannot be read back gives "data:," or throws; neither is a logo.
  if (!png.startsWith("data:image/")) throw unreadable();
  if (png.length <= logoPngLimit) return png;
  const webp = canvas.toDataURL("image/webp", 0.85);
  return webp.startsWith("data:image/") ? webp : png;
}

/**
 * Turns an image file into a logo data URL. Fails with "No se pudo leer la
 * imagen" when the file is no image, the image has no size of its own (an
 * SVG without width and height) or the canvas cannot be read back.
 */
export async function imageToLogo(file: Blob): Promise<string> {
  const image = await loadImage(file);
  try {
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
      return encode(canvas);
    } finally {
      picture.close();
    }
  } catch {
    throw unreadable();
  }
}
