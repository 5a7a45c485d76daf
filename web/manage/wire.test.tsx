// What the management dialogs put on the wire, read by a real socket.io
// backend: absent fields must be left out, not sent as null or undefined.

import { afterEach, beforeEach, expect, it } from "vitest";
import { recordHandlers } from "../../tests/backend/recorder";
import { TestBackend } from "../../tests/backend/testBackend";
import { until } from "../../tests/backend/until";
import { connectBackend, type BackendConnection } from "../core/link";
import { initialStoreData } from "../core/state";
import { appStore } from "../core/store";
import { makeAgent, makeFloor } from "../core/testFixtures";
import { mount, press, run, type Mounted } from "../frame/testing";
import { LookPreview } from "../scene/LookPreview";
import { AgentEditor } from "./AgentEditor";
import { FloorSettingsDialog } from "./FloorSettingsDialog";
import { NewFloorDialog } from "./NewFloorDialog";
import { buttonNamed, choose, field, typeInto } from "./testing";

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

it("sends a new agent and an agent's profile with exactly their fields", async () => {
  const lucia = makeAgent({ id: "a1", floorId: "f1", name: "Lucía", allowedPaths: ["C:\\dev\\tienda"], urgent: true, currentTaskId: "t1" });
  run(() => appStore.setState({ agents: { a1: lucia } }));
  view = mount(<AgentEditor initialFloorId="f1" LookPreview={LookPreview} onClose={() => undefined} />);
  typeInto(field(view.container, "Nombre").querySelector("input"), " Tomás ");
  choose(field(view.container, "Modelo").querySelector("select"), "ollama");
  typeInto(field(view.container, "Carpeta permitida").querySelector("input"), "C:\\dev\\tienda;;  D:\\datos ");
  submit("Crear agente");
  view.unmount();

  view = mount(<AgentEditor agentId="a1" LookPreview={LookPreview} onClose={() => undefined} />);
  submit("Guardar cambios");
  await until(() => backend.commands.length === 2, "both commands");

  const { look, permissions, systemPrompt } = lucia;
  expect(backend.commands).toEqual([
    {
      name: "createAgent",
      args: [
        {
          floorId: "f1",
          name: "Tomás",
          role: "developer",
          systemPrompt: expect.stringContaining("# Desarrollador"),
          model: { provider: "ollama", model: "qwen2.5-coder:7b" },
          allowedPaths: ["C:\\dev\\tienda", "D:\\datos"],
          permissions: { readFiles: "auto", writeFiles: "auto", runCommands: "ask", network: "ask", outsideAllowedPaths: "deny" },
          look: { bodyColor: "#4E7FC4", headShape: "box", skinTone: "#E3B48F", accessory: "beanie", accent: "#2C2C2A" },
        },
      ],
    },
    {
      name: "updateAgent",
      args: ["a1", { name: "Lucía", role: "developer", systemPrompt, model: { provider: "anthropic", model: "sonnet" }, allowedPaths: ["C:\\dev\\tienda"], permissions, look }],
    },
  ]);
});
