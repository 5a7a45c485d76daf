import { palette } from "./palette";

function decodeSrgb(channel: number): number {
  return channel <= 0.04045 ? channel / 12.92 : ((channel + 0.055) / 1.055) ** 2.4;
}

function encodeSrgb(channel: number): number {
  return channel <= 0.0031308 ? channel * 12.92 : 1.055 * channel ** (1 / 2.4) - 0.055;
}

function parseHex(color: string): [number, number, number] | null {
  const match = /^#([0-9a-f]{6})$/i.exec(color.trim());
  if (!match) return null;
  const value = parseInt(match[1], 16);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
}

function toHex(channel: number): string {
  return Math.round(Math.min(255, Math.max(0, channel))).toString(16).padStart(2, "0");
}

/**
 * Mixes two #RRGGBB colours in linear light: `amount` 0 gives `from`, 1 gives
 * `to`. A colour that is not #RRGGBB counts as `to`, so a bad floor colour
 * still gives a pale surface instead of black.
 */
export function mixLinear(from: string, to: string, amount: number): string {
  const target = parseHex(to) ?? [0, 0, 0];
  const source = parseHex(from) ?? target;
  const mixed = source.map((value, i) => {
    const a = decodeSrgb(value / 255);
    const b = decodeSrgb(target[i] / 255);
    return encodeSrgb(a + (b - a) * amount) * 255;
  });
  return `#${mixed.map(toHex).join("")}`;
}

const tintCache = new Map<string, string>();

/** The walking surface of a floor: its colour 80 % of the way towards the wall colour. */
export function floorTint(color: string): string {
  let tint = tintCache.get(color);
  if (tint === undefined) {
    tint = mixLinear(color, palette.wall, 0.8);
    tintCache.set(color, tint);
  }
  return tint;
}
