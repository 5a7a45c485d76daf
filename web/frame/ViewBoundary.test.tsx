import { afterEach, describe, expect, it, vi } from "vitest";
import { initialStoreData } from "../core/state";
import { appStore } from "../core/store";
import { DialogHost } from "./DialogHost";
import { mount, run, type Mounted } from "./testing";
import { ViewBoundary } from "./ViewBoundary";

let view: Mounted | undefined;
afterEach(() => {
  view?.unmount();
  view = undefined;
  vi.restoreAllMocks();
});

function Broken(): never {
  throw new TypeError("text.toLowerCase is not a function");
}

describe("a view that fails", () => {
  it("is replaced by a short message while its neighbours and later views keep working", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    appStore.setState({ ...initialStoreData({ enabled: false, volume: 0.5, ambient: true }) });
    view = mount(
      <>
        <ViewBoundary name="broken">
          <Broken />
        </ViewBoundary>
        <DialogHost />
      </>,
    );
    expect(view.container.querySelector(".view-failed")?.textContent).toBe(
      "No se pudo mostrar esta vista. El resto de la página sigue funcionando.",
    );
    run(() => appStore.getState().openDialog({ kind: "search" }));
    expect(document.querySelector('input[aria-label="Buscar"]')).not.toBeNull();
    expect(console.error).toHaveBeenCalledWith(
      'NIRAL: the view "broken" failed and was closed',
      expect.any(TypeError),
      expect.any(String),
    );
  });
});
