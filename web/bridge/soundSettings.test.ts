// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import { loadSoundSettings, saveSoundSettings, soundSettingsKey } from "./soundSettings";

beforeEach(() => localStorage.clear());

describe("stored sound settings", () => {
  it.each([
    ["nothing stored", null, { enabled: false, volume: 0.5, ambient: true }],
    ["an empty value", "", { enabled: false, volume: 0.5, ambient: true }],
    ["bad JSON", "{enabled", { enabled: false, volume: 0.5, ambient: true }],
    ["a volume above 1 and a text ambient", '{"enabled":true,"volume":7,"ambient":"sí"}', { enabled: true, volume: 1, ambient: true }],
    ["a volume that is no number", '{"enabled":true,"volume":"alto","ambient":false}', { enabled: true, volume: 0.5, ambient: false }],
    ["a negative volume", '{"volume":-3}', { enabled: false, volume: 0, ambient: true }],
    ["a JSON value that is no object", "[true]", { enabled: false, volume: 0.5, ambient: true }],
  ])("%s", (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem(soundSettingsKey, stored);
    expect(loadSoundSettings()).toEqual(expected);
  });

  it("saves exactly the three fields with the volume clamped", () => {
    saveSoundSettings({ enabled: true, volume: 1.4, ambient: false, extra: 1 } as never);
    expect(JSON.parse(localStorage.getItem(soundSettingsKey)!)).toEqual({ enabled: true, volume: 1, ambient: false });
  });
});
