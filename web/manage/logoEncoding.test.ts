import { describe, expect, it } from "vitest";
import { logoEncoding, type EncodableCanvas } from "./logoEncoding";

/** A canvas whose encodings have the given lengths per type; an engine without an encoder answers with PNG. */
function fakeCanvas(width: number, lengths: Record<string, number>): EncodableCanvas {
  return {
    width,
    height: width,
    toDataURL(type = "image/png") {
      const answered = type in lengths ? type : "image/png";
      const prefix = `data:${answered};base64,`;
      return prefix + "A".repeat(Math.max(0, lengths[answered]! - prefix.length));
    },
  };
}

const limit = 1000;
/** PNG length falls with the area, as for a noisy picture. */
const shrinking = (scale: number) => fakeCanvas(Math.floor(256 * scale), { "image/png": Math.round(1500 * scale * scale) });
const typeOf = (url: string | null) => url?.slice(5, url.indexOf(";"));

describe("a logo's encoding within the limit", () => {
  it.each([
    ["a PNG that fits", { "image/png": 900, "image/webp": 100 }, true, "image/png", 256],
    ["WebP where the engine encodes it", { "image/png": 1500, "image/webp": 400 }, false, "image/webp", 256],
    ["JPEG for an opaque picture where WebP is missing", { "image/png": 1500, "image/jpeg": 600 }, true, "image/jpeg", 256],
    ["a smaller PNG for a transparent picture where WebP is missing", { "image/png": 1500, "image/jpeg": 600 }, false, "image/png", 192],
    ["a smaller PNG when WebP is too long as well", { "image/png": 1500, "image/webp": 1200 }, false, "image/png", 192],
    ["a smaller PNG when JPEG is too long as well", { "image/png": 3000, "image/jpeg": 1200 }, true, "image/png", 192],
  ])("%s", (_, lengths, opaque, type, width) => {
    let drawnWidth = 256;
    const url = logoEncoding(fakeCanvas(256, lengths), {
      limit,
      opaque: () => opaque,
      smaller: (scale) => {
        const smaller = shrinking(scale);
        drawnWidth = smaller.width;
        return smaller;
      },
    });
    expect(typeOf(url)).toBe(type);
    expect(url!.length).toBeLessThanOrEqual(limit);
    expect(drawnWidth).toBe(width);
  });

  it("gives nothing for a canvas that cannot be read back, or cannot be drawn smaller", () => {
    const unreadable: EncodableCanvas = { width: 1, height: 1, toDataURL: () => "data:," };
    expect(logoEncoding(unreadable, { limit, opaque: () => true, smaller: () => null })).toBeNull();
    expect(logoEncoding(fakeCanvas(256, { "image/png": 1500 }), { limit, opaque: () => false, smaller: () => null })).toBeNull();
  });

  it("ends at one pixel when nothing fits", () => {
    const neverFits = () => fakeCanvas(1, { "image/png": 5000 });
    expect(logoEncoding(fakeCanvas(256, { "image/png": 5000 }), { limit, opaque: () => false, smaller: neverFits })).toBeNull();
  });
});
