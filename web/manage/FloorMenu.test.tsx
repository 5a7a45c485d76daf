import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Floor } from "../core/records";
import { appStore } from "../core/store";
import { makeFloor } from "../core/testFixtures";
import { mount, press, run } from "../frame/testing";
import { FloorMenu } from "./FloorMenu";
import { imageToLogo } from "./imageToLogo";
import { buttonNamed, flush, recordingBackend, type Call } from "./testing";
import { releasedAfterEach } from "./manageTesting";

vi.mock("./imageToLogo", () => ({ imageToLogo: vi.fn() }));
const decode = vi.mocked(imageToLogo);

const pngLogo = "data:image/png;base64,iVBORw0KGgo=";
const held = releasedAfterEach();
let calls: Call[];

beforeEach(() => {
  calls = recordingBackend();
  decode.mockReset();
});
afterEach(() => {
  vi.restoreAllMocks();
});

const open = (fields: Partial<Floor> = {}) => {
  held.view = mount(<FloorMenu floor={makeFloor({ id: "f1", name: "Tienda", ...fields })} />);
  press(menuButton());
};
const root = () => held.view!.container;
const menuButton = () => buttonNamed(root(), "Piso ▾");
const list = () => root().querySelector<HTMLElement>('[role="menu"]')!;
const isOpen = () => !list().hidden;
const fileInput = () => root().querySelector<HTMLInputElement>('input[type="file"]')!;
const logoButton = () => [...list().querySelectorAll("button")][1];

function chooseFile(file: File | null) {
  const input = fileInput();
  Object.defineProperty(input, "files", { configurable: true, value: file ? [file] : [] });
  run(() => input.dispatchEvent(new Event("change", { bubbles: true })));
}

describe("the menu", () => {
  it("opens and closes with its button, and closes when the pointer leaves it; its tooltip is kept off the open menu", () => {
    open();
    expect(menuButton().title).toBe("");
    expect(menuButton().getAttribute("aria-expanded")).toBe("true");
    expect([...list().querySelectorAll("button")].map((b) => b.textContent)).toEqual([
      "Nombre, color y carpeta",
      "Poner logo",
      "Archivar el piso",
    ]);
    press(menuButton());
    expect(isOpen()).toBe(false);
    expect(menuButton().getAttribute("aria-expanded")).toBe("false");
    expect(menuButton().title).toBe("Opciones de Tienda");
    press(menuButton());
    run(() => list().dispatchEvent(new MouseEvent("mouseout", { bubbles: true, relatedTarget: document.body })));
    expect(isOpen()).toBe(false);
  });

  it.each([
    ["Nombre, color y carpeta", "floorSettings"],
    ["Archivar el piso", "archiveFloor"],
  ] as const)("%s closes the menu and opens %s for the floor", (label, kind) => {
    open();
    press(buttonNamed(list(), label));
    expect(appStore.getState().dialog).toEqual({ kind, floorId: "f1" });
    expect(isOpen()).toBe(false);
  });
});

describe("the logo", () => {
  it("names the button and tooltip by whether the floor has an image logo; another text counts as none", () => {
    open({ logo: pngLogo });
    expect(logoButton().textContent).toBe("Cambiar logo");
    expect(logoButton().title).toBe("Cambiar o quitar el logo de Tienda");
    held.view!.unmount();
    open({ logo: "https://example.com/logo.png" });
    expect(logoButton().textContent).toBe("Poner logo");
    expect(logoButton().title).toBe("Poner un logo en la pared de Tienda");
    expect(fileInput().accept).toBe("image/png,image/jpeg,image/webp,image/svg+xml");
  });

  it("sets the chosen image as the logo, clears the chooser and closes the menu", async () => {
    decode.mockResolvedValue(pngLogo);
    open();
    const click = vi.spyOn(fileInput(), "click");
    press(logoButton());
    expect(click).toHaveBeenCalledOnce();
    const file = new File(["png"], "logo.png", { type: "image/png" });
    chooseFile(file);
    expect(decode).toHaveBeenCalledWith(file);
    expect(fileInput().value).toBe("");
    await flush();
    expect(calls).toEqual([["setFloorLogo", ["f1", pngLogo]]]);
    expect(isOpen()).toBe(false);
  });

  it("alerts and sends nothing for an unreadable image, leaving the menu open", async () => {
    decode.mockRejectedValue(new Error("No se pudo leer la imagen"));
    const alert = vi.spyOn(window, "alert").mockImplementation(() => undefined);
    open();
    chooseFile(new File(["nada"], "roto.png", { type: "image/png" }));
    await flush();
    expect(alert).toHaveBeenCalledWith("No se pudo leer esa imagen.");
    expect(calls).toEqual([]);
    expect(isOpen()).toBe(true);
  });

  it("does nothing when the chooser is closed without a file", async () => {
    open();
    chooseFile(null);
    await flush();
    expect(decode).not.toHaveBeenCalled();
    expect(calls).toEqual([]);
    expect(isOpen()).toBe(true);
  });

  it("removes the logo when the confirmation is accepted, and opens the chooser when it is refused", () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    open({ logo: pngLogo });
    const click = vi.spyOn(fileInput(), "click");
    press(logoButton());
    expect(confirm).toHaveBeenCalledWith("¿Quitar el logo de Tienda? (Cancelar para elegir otro)");
    expect(calls).toEqual([["setFloorLogo", ["f1", null]]]);
    expect(click).not.toHaveBeenCalled();
    expect(isOpen()).toBe(false);

    confirm.mockReturnValue(false);
    press(menuButton());
    press(logoButton());
    expect(calls).toHaveLength(1);
    expect(click).toHaveBeenCalledOnce();
    expect(isOpen()).toBe(true);
  });
});
