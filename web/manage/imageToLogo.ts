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

function encode(canvas: HTMLCanvasElement): string {
  const png = canvas.toDataURL("image/png");
  // A canvas that cannot be read gives "data:," or throws; neither is a logo.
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
export function imageToLogo(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(file);
    const image = new Image();
    image.onload = () => {
      URL.revokeObjectURL(url);
      try {
        const { naturalWidth: width, naturalHeight: height } = image;
        if (!(width > 0 && height > 0)) throw unreadable();
        const size = logoCanvasSize(width, height);
        const canvas = document.createElement("canvas");
        canvas.width = size.width;
        canvas.height = size.height;
        const context = canvas.getContext("2d");
        if (!context) throw unreadable();
        context.drawImage(image, 0, 0, size.width, size.height);
        resolve(encode(canvas));
      } catch {
        reject(unreadable());
      }
    };
    image.onerror = () => {
      URL.revokeObjectURL(url);
      reject(unreadable());
    };
    image.src = url;
  });
}
