import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { appStore } from "../core/store";
import { NoticeToast } from "./NoticeToast";
import { mount, press, run, type Mounted } from "./testing";

let view: Mounted | undefined;
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  view?.unmount();
  run(() => appStore.getState().setNotice(null));
  vi.useRealTimers();
});

const shown = () => document.querySelector(".notice-toast")?.textContent ?? null;
const say = (text: string) => run(() => appStore.getState().setNotice(text));
const wait = (ms: number) => run(() => vi.advanceTimersByTime(ms));

describe("NoticeToast", () => {
  it("goes after 5 s, and a newer text gets its own 5 s", () => {
    view = mount(<NoticeToast />);
    say("No se envió el mensaje: el backend lo rechazó.");
    expect(shown()).toBe("No se envió el mensaje: el backend lo rechazó.");
    expect(document.querySelector(".notice-toast")?.getAttribute("aria-live")).toBe("polite");
    wait(4000);
    say("El backend no respondió al historial.");
    wait(4000);
    expect(shown()).toBe("El backend no respondió al historial.");
    wait(1000);
    expect(shown()).toBeNull();
  });

  it("gives a repeated text its full time again", () => {
    view = mount(<NoticeToast />);
    say("Sin backend");
    wait(4900);
    say("Sin backend");
    wait(4900);
    expect(shown()).toBe("Sin backend");
    wait(100);
    expect(shown()).toBeNull();
  });

  it("clears on a click", () => {
    view = mount(<NoticeToast />);
    say("hola");
    press(document.querySelector(".notice-toast"));
    expect(appStore.getState().notice).toBeNull();
    expect(shown()).toBeNull();
  });
});
