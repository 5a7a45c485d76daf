// What the management dialogs put on the wire, read by a real socket.io
// backend: absent fields must be left out, not sent as null or undefined.

import { afterEach, beforeEach, expect, it } from "vitest";
import { recordHandlers } from "../../tests/backend/recorder";
import { TestBackend } from "../../tests/backend/testBackend";
import { until } from "../../tests/backend/until";
import { connectBackend, type BackendConnection } from "../core/link";
import { initialStoreData } from "../core/state";
import { appStore } from "../core/store";
import { makeFloor } from "../core/testFixtures";
import { mount, press, run, type Mounted } from "../frame/testing";
import { FloorSettingsDialog } from "./FloorSettingsDialog";
import { NewFloorDialog } from "./NewFloorDialog";
import { buttonNamed, field, typeInto } from "./testing";

const sound = { enabled: false, volume: 0.5, ambient: true };
let backend: TestBackend;
let link: BackendConnection;
let view: Mounted | undefined;

beforeEach(async () => {
  backend = await TestBackend.start();
  const seen = recordHandlers();
  link = connectBackend(seen.handlers, false, backend.url);
  await until(() => seen.source() === "server", "the link to connect");
  appStore.setState({
    ...initialStoreData(sound),
    source: "server",
    floors: { f1: makeFloor({ id: "f1", name: "Tienda", color: "#7F77DD", rootPath: "C:\\dev\\tienda" }) },
  });
});
afterEach(async () => {
  view?.unmount();
  view = undefined;
  link.close();
  await backend.close();
});

const submit = (label: string) => {
  const button = buttonNamed(view!.container, label);
  run(() => button.form!.requestSubmit(button));
};

it("sends a new floor and a floor's changes with exactly their fields", async () => {
  view = mount(<NewFloorDialog onClose={() => undefined} />);
  typeInto(field(view.container, "Nombre").querySelector("input"), " Café Ñandú ");
  submit("Crear piso");
  view.unmount();

  view = mount(<FloorSettingsDialog floorId="f1" onClose={() => undefined} />);
  press(view.container.querySelector('[aria-label="Color #378ADD"]'));
  submit("Guardar");
  await until(() => backend.commands.length === 2, "both commands");

  expect(backend.commands).toEqual([
    { name: "createFloor", args: [{ name: "Café Ñandú", color: "#1D9E75", rootPath: "C:\\dev\\cafe-nandu", importProject: false }] },
    { name: "updateFloor", args: ["f1", { color: "#378ADD", createFolder: true }] },
  ]);
});
