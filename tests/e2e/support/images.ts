import type { Page } from "playwright-core";

/** A real PNG of `width`×`height` in one colour, drawn in the page, as a data address. */
export function pngDataUrl(page: Page, width: number, height: number, colour: string): Promise<string> {
  return page.evaluate(
    ([w, h, fill]) => {
      const canvas = document.createElement("canvas");
      canvas.width = w;
      canvas.height = h;
      const context = canvas.getContext("2d")!;
      context.fillStyle = fill;
      context.fillRect(0, 0, w, h);
      return canvas.toDataURL("image/png");
    },
    [width, height, colour] as const,
  );
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface FigureCounts {
  /** Pixels compared: every pixel outside the rectangles left out. */
  compared: number;
  /** Pixels that stand out from their shot's ground, in the first shot, in the second, and in both. */
  first: number;
  second: number;
  both: number;
}

/**
 * Compares what two screenshots of the same size show against their ground:
 * a pixel stands out when its colour differs from that of the pixel at
 * `groundAt` of the same shot by more than `tolerance` (summed over the three
 * channels). So a picture under a dimming veil can be compared with the
 * same picture without it.
 */
export function figureCounts(
  page: Page,
  shots: [Buffer, Buffer],
  options: { groundAt: { x: number; y: number }; leftOut: Rect[]; tolerance: number },
): Promise<FigureCounts> {
  return page.evaluate(
    async ({ shots, groundAt, leftOut, tolerance }) => {
      const decode = async (base64: string) => {
        const image = new Image();
        image.src = `data:image/png;base64,${base64}`;
        await image.decode();
        const canvas = document.createElement("canvas");
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext("2d")!;
        context.drawImage(image, 0, 0);
        return { width: image.width, height: image.height, data: context.getImageData(0, 0, image.width, image.height).data };
      };
      const [one, two] = await Promise.all(shots.map(decode));
      if (one.width !== two.width || one.height !== two.height) throw new Error("the shots differ in size");
      const groundIndex = (groundAt.y * one.width + groundAt.x) * 4;
      const standsOut = (data: Uint8ClampedArray, at: number) =>
        [0, 1, 2].reduce((sum, c) => sum + Math.abs(data[at + c] - data[groundIndex + c]), 0) > tolerance;
      const counts = { compared: 0, first: 0, second: 0, both: 0 };
      for (let y = 0; y < one.height; y++) {
        for (let x = 0; x < one.width; x++) {
          if (leftOut.some((r) => x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)) continue;
          const at = (y * one.width + x) * 4;
          const [a, b] = [standsOut(one.data, at), standsOut(two.data, at)];
          counts.compared += 1;
          if (a) counts.first += 1;
          if (b) counts.second += 1;
          if (a && b) counts.both += 1;
        }
      }
      return counts;
    },
    { shots: shots.map((shot) => shot.toString("base64")), ...options },
  );
}
