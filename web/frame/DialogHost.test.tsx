import { afterEach, describe, expect, it } from "vitest";
import type { DialogKind, DialogRequest, DialogRequestOf } from "../core/dialogs";
import { appStore } from "../core/store";
import { DialogHost } from "./DialogHost";
import { dialogTable, dialogViewKey } from "./dialogTable";
import { key, mount, press, run, type Mounted } from "./testing";

let view: Mounted | undefined;
afterEach(() => {
  view?.unmount();
  run(() => appStore.getState().openDialog(null));
});

const box = () => document.querySelector<HTMLElement>('[role="dialog"]');

/** One request of every kind, with the fields the kind needs. */
const requestOfEachKind: { [K in DialogKind]: DialogRequestOf<K> } = {
  createFloor: { kind: "createFloor" },
  createAgent: { kind: "createAgent" },
  undo: { kind: "undo", agentId: "a1" },
  backups: { kind: "backups" },
  trash: { kind: "trash" },
  setup: { kind: "setup" },
  search: { kind: "search" },
  notifications: { kind: "notifications" },
  roster: { kind: "roster" },
  import: { kind: "import" },
  roles: { kind: "roles" },
  editAgent: { kind: "editAgent", agentId: "a1" },
  economy: { kind: "economy" },
  notebook: { kind: "notebook", agentId: "a1" },
  moveAgent: { kind: "moveAgent", agentId: "a1" },
  tasks: { kind: "tasks" },
  history: { kind: "history" },
  approvals: { kind: "approvals" },
  report: { kind: "report" },
  floorSettings: { kind: "floorSettings", floorId: "f1" },
  shortcuts: { kind: "shortcuts" },
  archiveFloor: { kind: "archiveFloor", floorId: "f1" },
};
const everyRequest: DialogRequest[] = Object.values(requestOfEachKind);

describe("DialogHost", () => {
  const kindAndRequest = everyRequest.map((request) => [request.kind, request] as const);
  it.each(kindAndRequest)("%s opens titled at its width and closes three ways", (_, request) => {
    view = mount(<DialogHost />);
    const info = dialogTable[request.kind];
    const closers: [string, () => void][] = [
      ["×", () => press(document.querySelector('[aria-label="Cerrar"]'))],
      ["Escape", () => key("Escape")],
      ["backdrop", () => press(document.querySelector(".dialog-backdrop"), "mousedown")],
    ];
    for (const [how, close] of closers) {
      run(() => appStore.getState().openDialog(request));
      expect(box()?.getAttribute("aria-label"), how).toBe(info.title);
      expect(box()?.querySelector("h2")?.textContent).toBe(info.title);
      expect(box()?.classList.contains("dialog-wide")).toBe(info.wide);
      close();
      expect(box(), `closed by ${how}`).toBeNull();
      expect(appStore.getState().dialog).toBeNull();
    }
  });

  it("stays open for a press that starts inside the box, and for Escape in one of its fields it closes", () => {
    view = mount(<DialogHost />);
    run(() => appStore.getState().openDialog({ kind: "tasks" }));
    press(box(), "mousedown");
    press(document.querySelector(".dialog-backdrop"));
    expect(box()).not.toBeNull();
    const field = document.createElement("input");
    box()!.appendChild(field);
    key("Escape", field);
    expect(box()).toBeNull();
  });

  it("shows an unknown kind as an untitled box that still closes", () => {
    view = mount(<DialogHost />);
    run(() => appStore.setState({ dialog: { kind: "nonsense" } as never }));
    expect(box()?.getAttribute("aria-label")).toBe("");
    key("Escape");
    expect(box()).toBeNull();
  });

  it("listens to Escape only while a dialog is open", () => {
    view = mount(<DialogHost />);
    run(() => appStore.getState().openDialog(null));
    key("Escape");
    expect(appStore.getState().dialog).toBeNull();
  });
});

describe("dialogViewKey", () => {
  it.each([
    [{ kind: "editAgent", agentId: "a" }, { kind: "editAgent", agentId: "b" }, false],
    [{ kind: "tasks", floorId: "f1" }, { kind: "tasks", floorId: "f2" }, true],
    [{ kind: "roster", floorId: "f1", rootPath: "x" }, { kind: "roster", floorId: "f1", rootPath: "y" }, true],
    [{ kind: "roster", rootPath: "x" }, { kind: "roster", rootPath: "y" }, false],
    [{ kind: "createAgent", floorId: "f1" }, { kind: "createAgent", floorId: "f1", agentId: "z" }, true],
  ] as const)("%j then %j keeps the view: %s", (first, second, same) => {
    expect(dialogViewKey(first) === dialogViewKey(second)).toBe(same);
  });
});
