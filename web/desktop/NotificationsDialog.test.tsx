import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { mount, press, type Mounted } from "../frame/testing";
import { NotificationsDialog } from "./NotificationsDialog";
import { notificationPrefsKey } from "./notificationPrefs";

let view: Mounted | undefined;
beforeEach(() => localStorage.clear());
afterEach(() => view?.unmount());

describe("NotificationsDialog", () => {
  it("shows the stored choices merged over the defaults and stores the whole record on every change", () => {
    localStorage.setItem(notificationPrefsKey, JSON.stringify({ quota: false }));
    view = mount(<NotificationsDialog />);
    const boxes = [...view.container.querySelectorAll<HTMLInputElement>("input[type=checkbox]")];
    expect(boxes.map((box) => [box.parentElement?.textContent, box.checked])).toEqual([
      ["Un agente pide aprobación", true],
      ["Un agente termina lo que estaba haciendo", true],
      ["Un agente tiene un problema", true],
      ["La cuota del plan está cerca del límite", false],
    ]);
    press(boxes[2]);
    expect(JSON.parse(localStorage.getItem(notificationPrefsKey)!)).toEqual({
      approvals: true,
      turnDone: true,
      errors: false,
      quota: false,
    });
    expect(boxes[2].checked).toBe(false);
  });
});
