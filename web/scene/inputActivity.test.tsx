import { afterEach, describe, expect, it, vi } from "vitest";
import { isTypingPlace, watchInput } from "./inputActivity";

afterEach(() => {
  document.body.innerHTML = "";
});

describe("telling where the user types", () => {
  const places: [string, boolean][] = [
    ['<input aria-label="Mensaje">', true],
    ['<input type="search">', true],
    ["<textarea></textarea>", true],
    ["<select><option>a</option></select>", true],
    ['<div contenteditable="true"></div>', true],
    ['<div role="menu"><button role="menuitem" id="t">x</button></div>', true],
    ['<button aria-expanded="true">Más ▾</button>', true],
    ['<button aria-expanded="false">Más ▾</button>', false],
    ["<button>Tareas</button>", false],
    ['<input type="checkbox">', false],
    ['<input type="range">', false],
  ];
  it.each(places)("%s → %s", (html, typing) => {
    document.body.innerHTML = html;
    const element = document.getElementById("t") ?? document.body.firstElementChild;
    expect(isTypingPlace(element)).toBe(typing);
  });

  it("follows the focus and key presses in typing places, and stops listening when disposed", () => {
    document.body.innerHTML = '<input id="field"><button id="button">x</button>';
    let now = 1000;
    const changed = vi.fn();
    const activity = watchInput(window, () => now, changed);
    expect(activity.sinceKeyMs(now)).toBe(Infinity);
    document.getElementById("field")!.focus();
    expect(activity.typingFocus()).toBe(true);
    const field = document.getElementById("field")!;
    field.dispatchEvent(new KeyboardEvent("keydown", { key: "a", bubbles: true }));
    document.getElementById("button")!.focus();
    expect(activity.typingFocus()).toBe(false);
    now = 1300;
    expect(activity.sinceKeyMs(now)).toBe(300);
    // A shortcut key outside any field is no typing.
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "2", bubbles: true }));
    expect(activity.sinceKeyMs(now)).toBe(300);
    const calls = changed.mock.calls.length;
    expect(calls).toBeGreaterThanOrEqual(3);
    activity.dispose();
    field.dispatchEvent(new KeyboardEvent("keydown", { key: "b", bubbles: true }));
    expect(activity.sinceKeyMs(now)).toBe(300);
    expect(changed.mock.calls.length).toBe(calls);
  });
});
