// How a logo's canvas becomes a data URL within the size limit, the same way
// in every engine: an engine that cannot encode WebP hands back a PNG when
// asked for one, so WebP is only ever taken when it really is WebP.

/** What the choice needs of a canvas. */
export interface EncodableCanvas {
  readonly width: number;
  readonly height: number;
  toDataURL(type?: string, quality?: number): string;
}

export interface EncodingChoices {
  /** The longest data URL allowed. */
  limit: number;
  /** Whether every pixel is opaque (a JPEG would lose nothing but detail). */
  opaque(): boolean;
  /** The picture drawn at `scale` (below 1) of its size; null when it cannot be drawn. */
  smaller(scale: number): EncodableCanvas | null;
}

const lossyQuality = 0.85;
const shrinkStep = 0.75;

const fits = (url: string, type: string, limit: number) => url.startsWith(`data:${type};`) && url.length <= limit;

/**
 * The logo's data URL: a PNG when it fits the limit; else a WebP where the
 * engine encodes one; else, for an opaque picture, a JPEG; else a PNG of the
 * picture made smaller step by step until it fits. Null when the canvas
 * cannot be read back.
 */
export function logoEncoding(canvas: EncodableCanvas, choices: EncodingChoices): string | null {
  const png = canvas.toDataURL("image/png");
  // A canvas that cannot be read back gives "data:," or throws; neither is a logo.
  if (!png.startsWith("data:image/")) return null;
  const { limit } = choices;
  if (png.length <= limit) return png;
  const webp = canvas.toDataURL("image/webp", lossyQuality);
  if (fits(webp, "image/webp", limit)) return webp;
  if (choices.opaque()) {
    const jpeg = canvas.toDataURL("image/jpeg", lossyQuality);
    if (fits(jpeg, "image/jpeg", limit)) return jpeg;
  }
  for (let scale = shrinkStep; ; scale *= shrinkStep) {
    const smaller = choices.smaller(scale);
    if (smaller === null) return null;
    const url = smaller.toDataURL("image/png");
    if (fits(url, "image/png", limit)) return url;
    if (smaller.width <= 1 && smaller.height <= 1) return null;
  }
}
