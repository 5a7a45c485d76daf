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
