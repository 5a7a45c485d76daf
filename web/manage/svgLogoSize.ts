// The size an SVG logo is drawn at. Engines disagree on an SVG whose root
// gives no width and height: the size is worked out here from what the file
// says, and written onto its root before any engine lays it out.

/** CSS pixels per unit of the absolute lengths an SVG may use. */
const pixelsPer: Record<string, number> = { "": 1, px: 1, in: 96, cm: 96 / 2.54, mm: 96 / 25.4, pt: 96 / 72, pc: 16 };

/** An absolute length in CSS pixels; undefined for a missing, relative ("50%", "2em") or unusable one. */
function absoluteLength(value: string | null): number | undefined {
  const match = value?.trim().match(/^([+]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)(px|in|cm|mm|pt|pc)?$/i);
  if (!match) return undefined;
  const pixels = Number(match[1]) * pixelsPer[(match[2] ?? "").toLowerCase()]!;
  return Number.isFinite(pixels) && pixels > 0 ? pixels : undefined;
}

/** The viewBox's width and height, when it has four numbers and a positive size. */
function viewBoxSize(value: string | null): { width: number; height: number } | undefined {
  const numbers = value?.trim().split(/[\s,]+/).map(Number);
  if (!numbers || numbers.length !== 4 || numbers.some((n) => !Number.isFinite(n))) return undefined;
  const [, , width, height] = numbers as [number, number, number, number];
  return width > 0 && height > 0 ? { width, height } : undefined;
}

/**
 * The size to draw an SVG root at: its width and height when both are
 * absolute; with a viewBox, the one given and the other from the viewBox's
 * proportions, or, with neither given, the viewBox's proportions at
 * `fullSide` on the longer side (a drawing with no size of its own is drawn
 * as large as a logo may be). Null for anything that is no SVG root, and for
 * an SVG that gives neither a size nor a viewBox.
 */
export function svgLogoSize(root: Element, fullSide: number): { width: number; height: number } | null {
  if (root.localName !== "svg" || root.namespaceURI !== "http://www.w3.org/2000/svg") return null;
  const width = absoluteLength(root.getAttribute("width"));
  const height = absoluteLength(root.getAttribute("height"));
  if (width !== undefined && height !== undefined) return { width, height };
  const box = viewBoxSize(root.getAttribute("viewBox"));
  if (box === undefined) return null;
  const ratio = box.width / box.height;
  if (width !== undefined) return { width, height: width / ratio };
  if (height !== undefined) return { width: height * ratio, height };
  const scale = fullSide / Math.max(box.width, box.height);
  return { width: box.width * scale, height: box.height * scale };
}

/**
 * The SVG's text with `drawn` written on its root as its width and height
 * (the root passed in is left as it was). A root without a viewBox gets one
 * of its `natural` size, so that a drawing made smaller is scaled, not cropped.
 */
export function svgWithSize(
  root: Element,
  natural: { width: number; height: number },
  drawn: { width: number; height: number },
): string {
  const sized = root.cloneNode(true) as Element;
  if (viewBoxSize(sized.getAttribute("viewBox")) === undefined) {
    sized.setAttribute("viewBox", `0 0 ${natural.width} ${natural.height}`);
  }
  sized.setAttribute("width", String(drawn.width));
  sized.setAttribute("height", String(drawn.height));
  return new XMLSerializer().serializeToString(sized);
}
