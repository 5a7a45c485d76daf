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
    const activity = watchInput(window, () => now, changed, 2000);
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

  it("notes the user's actions — a pointer, the wheel, a key outside a field — and tells only of the first after a quiet stretch", () => {
    document.body.innerHTML = '<input id="field">';
    let now = 0;
    const changed = vi.fn();
    const activity = watchInput(window, () => now, changed, 2000);
    expect(activity.sinceActionMs(now)).toBe(Infinity);
    window.dispatchEvent(new Event("pointermove"));
    expect(changed).toHaveBeenCalledTimes(1);
    now = 500;
    document.body.dispatchEvent(new Event("wheel", { bubbles: true }));
    window.dispatchEvent(new Event("pointerdown"));
    expect(activity.sinceActionMs(600)).toBe(100);
    expect(changed).toHaveBeenCalledTimes(1);
    // Quiet for the whole stretch: the next action is news again.
    now = 2500;
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "2", bubbles: true }));
    expect(changed).toHaveBeenCalledTimes(2);
    expect(activity.sinceActionMs(2500)).toBe(0);
    // Typing in a field is no action: it has its own pace.
    now = 5000;
    document.getElementById("field")!.dispatchEvent(new KeyboardEvent("keydown", { key: "a", bubbles: true }));
    expect(activity.sinceActionMs(now)).toBe(2500);
    expect(activity.sinceKeyMs(now)).toBe(0);
    activity.dispose();
    now = 9000;
    window.dispatchEvent(new Event("pointermove"));
    expect(activity.sinceActionMs(now)).toBe(6500);
  });
});
