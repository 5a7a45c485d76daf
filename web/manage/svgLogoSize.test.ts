// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { svgLogoSize, svgWithSize } from "./svgLogoSize";

const root = (attributes: string, namespace = 'xmlns="http://www.w3.org/2000/svg"') =>
  new DOMParser().parseFromString(`<svg ${namespace} ${attributes}><rect width="10" height="10"/></svg>`, "image/svg+xml").documentElement;

describe("the size an SVG logo is drawn at", () => {
  it.each([
    ["width and height", 'width="40" height="20"', { width: 40, height: 20 }],
    ["absolute units", 'width="1in" height="48pt"', { width: 96, height: 64 }],
    ["both sizes over a viewBox of other proportions", 'width="40" height="20" viewBox="0 0 10 10"', { width: 40, height: 20 }],
    ["a viewBox alone, at the full side", 'viewBox="0 0 60 90"', { width: 256 * (60 / 90), height: 256 }],
    ["a viewBox with commas and an offset", 'viewBox="-5,-5,120,60"', { width: 256, height: 128 }],
    ["a width and a viewBox", 'width="40" viewBox="0 0 60 90"', { width: 40, height: 60 }],
    ["a height and a viewBox", 'height="30" viewBox="0 0 60 90"', { width: 20, height: 30 }],
    ["relative sizes and a viewBox", 'width="100%" height="2em" viewBox="0 0 120 60"', { width: 256, height: 128 }],
  ])("%s", (_, attributes, size) => {
    const found = svgLogoSize(root(attributes), 256);
    expect(found?.width).toBeCloseTo(size.width);
    expect(found?.height).toBeCloseTo(size.height);
  });

  it.each([
    ["no size and no viewBox", ""],
    ["one size and no viewBox", 'width="40"'],
    ["relative sizes only", 'width="100%" height="100%"'],
    ["an empty viewBox", 'viewBox="0 0 0 10"'],
    ["a broken viewBox", 'viewBox="0 0 ten 10"'],
    ["zero sizes", 'width="0" height="0"'],
  ])("refuses %s", (_, attributes) => {
    expect(svgLogoSize(root(attributes), 256)).toBeNull();
  });

  it("refuses a root that is no SVG", () => {
    expect(svgLogoSize(root('width="40" height="20"', ""), 256)).toBeNull();
  });

  it("writes the drawn size on a copy, with a viewBox of the natural size where there was none", () => {
    const original = root('width="1024" height="512"');
    const sized = new DOMParser().parseFromString(
      svgWithSize(original, { width: 1024, height: 512 }, { width: 256, height: 128 }),
      "image/svg+xml",
    ).documentElement;
    expect([sized.getAttribute("width"), sized.getAttribute("height"), sized.getAttribute("viewBox")]).toEqual(["256", "128", "0 0 1024 512"]);
    expect(original.getAttribute("width")).toBe("1024");
    const boxed = root('viewBox="0 0 60 90"');
    expect(svgWithSize(boxed, { width: 60, height: 90 }, { width: 171, height: 256 })).toContain('viewBox="0 0 60 90"');
  });
});
