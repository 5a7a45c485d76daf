import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { shellGlobalName, type ShellBridge } from "../bridge/shell";
import { mount, press, type Mounted } from "../frame/testing";
import { NotificationsDialog } from "./NotificationsDialog";
import { notificationPrefsKey } from "./notificationPrefs";

let view: Mounted | undefined;
beforeEach(() => localStorage.clear());
afterEach(() => {
  view?.unmount();
  delete (globalThis as Record<string, unknown>)[shellGlobalName];
  vi.restoreAllMocks();
});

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

  it("says notices are not available on this desktop when the shell has no notification service", async () => {
    const calls: string[] = [];
    const shell: ShellBridge = {
      label: "main",
      invoke: async <T,>(command: string) => {
        calls.push(command);
        const answers: Record<string, unknown> = {
          "plugin:notification|is_permission_granted": false,
          "plugin:notification|request_permission": "denied",
        };
        return answers[command] as T;
      },
      listen: () => () => undefined,
    };
    (globalThis as Record<string, unknown>)[shellGlobalName] = shell;
    view = mount(<NotificationsDialog />);
    const tryButton = [...view.container.querySelectorAll("button")].find((b) => b.textContent === "Probar aviso")!;
    expect(view.container.querySelector('[role="status"]')).toBeNull();
    press(tryButton);
    await act(async () => {
      for (let turn = 0; turn < 5; turn++) await Promise.resolve();
    });
    expect(view.container.querySelector('[role="status"]')?.textContent).toBe(
      "Los avisos de escritorio no están disponibles en este escritorio.",
    );
    expect(calls).not.toContain("plugin:notification|notify");
  });
});
