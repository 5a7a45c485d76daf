import { describe, expect, it, vi } from "vitest";
import { recordHandlers } from "../../tests/backend/recorder";
import type { TestBackend } from "../../tests/backend/testBackend";
import { startSimulatorBackend } from "../core/link";
import type { Look, Role } from "../core/records";
import { builtInRoles } from "../core/roles";
import { appStore } from "../core/store";
import { event, makeAgent, makeFloor } from "../core/testFixtures";
import { mount, press, run, type Mounted } from "../frame/testing";
import { AgentPanel } from "../work/AgentPanel";
import { buttonNamed, choose, dialogBox, linkedBackend, openDialog, recordingBackend, typeInto, waitFor, releasedAfterEach } from "./manageTesting";
import { newRoleTemplate } from "./RoleEditor";

const views: Mounted[] = [];

// The editor's turning figure needs WebGL; its role list is what matters here.
vi.mock("../scene/LookPreview", () => ({ LookPreview: ({ look }: { look: Look }) => <div data-look={JSON.stringify(look)} /> }));

const held = releasedAfterEach();

const body = () => dialogBox()!.querySelector(".dialog-body")!;
const listedRoles = () =>
  [...body().querySelectorAll<HTMLButtonElement>(".role-item")].map((b) => [b.textContent, b.getAttribute("aria-pressed")]);
const roleButton = (label: string) =>
  [...body().querySelectorAll<HTMLButtonElement>(".role-item")].find((b) => b.textContent?.includes(label)) ?? null;
const editor = () => body().querySelector<HTMLFormElement>(".role-editor");
const field = (label: string) =>
  [...(editor()?.querySelectorAll(".field") ?? [])]
    .find((f) => f.querySelector(".field-label")?.textContent === label)
    ?.querySelector<HTMLInputElement>("input, select, textarea") ?? null;
const nameMessage = () => editor()?.querySelector(".field-error")?.textContent ?? null;
const saveButton = () => editor()!.querySelector<HTMLButtonElement>('button[type="submit"]')!;
const archivedBox = () =>
  [...(editor()?.querySelectorAll(".check-line") ?? [])].find((l) => l.textContent?.startsWith("Archivado")) ?? null;
const showArchived = () =>
  [...body().querySelectorAll<HTMLLabelElement>(".roles-list .check-line")][0].querySelector("input")!;

async function linked(roles: Role[] = []): Promise<TestBackend> {
  const opened = await linkedBackend({
    snapshot: {
      floors: [makeFloor({ id: "f1", name: "Tienda online" })],
      agents: [makeAgent({ id: "a1", floorId: "f1", name: "Lucía" })],
      messages: [],
      approvals: [],
      roles,
    },
  });
  held.closeBackend = opened.close;
  return opened.backend;
}

const eightLabels = ["Gerente", "Desarrollo", "Diseño", "Soporte", "Contenido", "Finanzas", "Investigación", "Pruebas"];

describe("the roles list", () => {
  it("lists the simulator's eight roles with the first selected, and the built-in ones while the store has none", () => {
    views.push(openDialog({ kind: "roles" }));
    expect(listedRoles().map(([text]) => text)).toEqual(Object.values(builtInRoles).map((r) => `${r.icon} ${r.label}`));
    expect(listedRoles()[0][1]).toBe("true");
    run(() => appStore.getState().openDialog(null));

    const simulator = startSimulatorBackend(recordHandlers((e) => appStore.getState().applyEvent(e)).handlers);
    try {
      expect(Object.keys(appStore.getState().roles)).toHaveLength(8);
      run(() => appStore.getState().openDialog({ kind: "roles" }));
      expect(listedRoles().map(([text]) => text?.split(" ").slice(1).join(" "))).toEqual(eightLabels);
      expect(listedRoles().map(([, pressed]) => pressed)).toEqual(["true", ...Array(7).fill("false")]);
      expect(field("Nombre")?.value).toBe("Gerente");
      expect(archivedBox()).not.toBeNull();
      press(buttonNamed("+ Nuevo rol"));
      expect(field("Nombre")?.value).toBe("");
      expect(archivedBox()).toBeNull();
      expect(saveButton().textContent).toBe("Crear rol");
    } finally {
      simulator.close();
    }
  });

  it("hides archived roles unless asked, and keeps an archived role's editor open when the list hides it", () => {
    recordingBackend();
    const old: Role = { ...builtInRoles.support, archived: true };
    run(() => appStore.setState({ roles: { manager: builtInRoles.manager, support: old, qa: builtInRoles.qa } }));
    views.push(openDialog({ kind: "roles" }));
    const unarchived = ["📋 Gerente", "💻 Desarrollo", "🎨 Diseño", "✍️ Contenido", "💰 Finanzas", "🔎 Investigación", "🧪 Pruebas"];
    expect(listedRoles().map(([text]) => text)).toEqual(unarchived);
    press(showArchived());
    expect(listedRoles().map(([text]) => text)).toEqual([...unarchived.slice(0, 3), "🎧 Soporte · archivado", ...unarchived.slice(3)]);
    press(roleButton("Soporte"));
    expect(archivedBox()?.querySelector("input")?.checked).toBe(true);
    press(showArchived());
    expect(listedRoles()).toHaveLength(unarchived.length);
    expect(field("Nombre")?.value).toBe("Soporte");
  });
});

describe("saving a role", () => {
  it("sends a new role with its key from the name, the trimmed name, the parsed words and the template's defaults", async () => {
    const backend = await linked();
    views.push(openDialog({ kind: "roles" }));
    press(buttonNamed("+ Nuevo rol"));
    expect(document.activeElement).toBe(field("Nombre"));
    typeInto(field("Nombre"), "  Arquitecto de datos ");
    typeInto(field("Palabras para pasarle trabajo (separadas por comas)"), " datos, ,arquitectura ,, bi ,");
    typeInto(field("Prompt base"), "# Arquitecto\n");
    press(saveButton());
    await waitFor(() => backend.commands.length === 1, "the save");

    const { key: _key, label: _label, handoffWords: _words, prompt: _prompt, ...defaults } = newRoleTemplate;
    expect(backend.commands[0]).toEqual({
      name: "saveRole",
      args: [
        {
          ...defaults,
          key: "arquitecto-de-datos",
          label: "Arquitecto de datos",
          handoffWords: ["datos", "arquitectura", "bi"],
          prompt: "# Arquitecto\n",
        },
      ],
    });
    expect(Object.keys((backend.commands[0].args as Role[])[0])).not.toContain("archived");
    // Once acknowledged, and until the backend sends the new role, there is nothing to edit.
    await waitFor(() => body().querySelector(".roles-editor")?.textContent === "Elige un rol.", "the acknowledgement");
    backend.push(event({ type: "role.updated", role: (backend.commands[0].args as Role[])[0] }));
    await waitFor(() => editor() !== null, "the new role's editor");
    expect(field("Nombre")?.value).toBe("Arquitecto de datos");
    expect(saveButton().textContent).toBe("Guardar");
    expect(listedRoles().at(-1)).toEqual(["🤖 Arquitecto de datos", "true"]);
  });

  it("checks a new role's name as it is typed", () => {
    const backend = recordingBackend();
    views.push(openDialog({ kind: "roles" }));
    press(buttonNamed("+ Nuevo rol"));
    const cases: Array<[typed: string, message: string | null, disabled: boolean]> = [
      ["", null, true],
      ["   ", "Escribe un nombre.", true],
      ["QA", "Ya existe un rol con ese nombre.", true],
      ["Diseño", null, false],
      [" Developer ", "Ya existe un rol con ese nombre.", true],
      ["!!!", null, false],
    ];
    for (const [typed, message, disabled] of cases) {
      typeInto(field("Nombre"), typed);
      expect([nameMessage(), saveButton().disabled], JSON.stringify(typed)).toEqual([message, disabled]);
    }
    choose(field("Modelo sugerido") as unknown as HTMLSelectElement, "ollama");
    press(saveButton());
    expect(backend.commands).toHaveLength(1);
    const saved = backend.commands[0][1][0] as Role;
    expect([saved.key, saved.label, saved.model]).toEqual(["rol", "!!!", { provider: "ollama", model: "llama3.1:8b" }]);

    run(() => appStore.getState().applyEvent(event({ type: "role.updated", role: saved })));
    press(buttonNamed("+ Nuevo rol"));
    typeInto(field("Nombre"), "???");
    expect([nameMessage(), saveButton().disabled]).toEqual(["Ya existe un rol con ese nombre.", true]);
    run(() => editor()!.requestSubmit());
    expect(backend.commands).toHaveLength(1);
  });

  it("keeps a renamed role's key, and the agent panel shows the new name once the backend confirms it", async () => {
    const backend = await linked(Object.values(builtInRoles));
    Element.prototype.scrollIntoView = () => {};
    run(() => appStore.getState().selectAgent("a1"));
    views.push(mount(<AgentPanel />));
    expect(document.querySelector(".agent-role")?.textContent).toBe("Desarrollo · piso Tienda online");

    views.push(openDialog({ kind: "roles" }));
    press(roleButton("Desarrollo"));
    // An existing role's name is never checked against the taken keys.
    typeInto(field("Nombre"), "QA");
    expect(nameMessage()).toBeNull();
    typeInto(field("Nombre"), " Desarrollo web ");
    choose(field("Modelo sugerido") as unknown as HTMLSelectElement, "haiku");
    choose(editor()!.querySelectorAll<HTMLSelectElement>(".permission-line select")[2], "deny");
    press(archivedBox()!.querySelector("input"));
    press(saveButton());
    await waitFor(() => backend.commands.length === 1, "the save");
    expect(backend.commands[0]).toEqual({
      name: "saveRole",
      args: [
        {
          ...builtInRoles.developer,
          label: "Desarrollo web",
          model: { provider: "anthropic", model: "haiku" },
          permissions: { ...builtInRoles.developer.permissions, runCommands: "deny" },
          archived: true,
        },
      ],
    });

    // The editor stays with the user's copy; the confirmation does not overwrite it.
    typeInto(field("Prompt base"), "sin guardar");
    backend.push(event({ type: "role.updated", role: { ...builtInRoles.developer, label: "Desarrollo web", archived: true } }));
    await waitFor(() => document.querySelector(".agent-role")?.textContent === "Desarrollo web · piso Tienda online", "the panel");
    expect(field("Prompt base")?.value).toBe("sin guardar");
    expect(field("Nombre")?.value).toBe(" Desarrollo web ");
  });

  it("keeps the built-in roles beside the one saved after a snapshot without roles", async () => {
    const backend = await linked([]);
    views.push(openDialog({ kind: "roles" }));
    press(buttonNamed("+ Nuevo rol"));
    typeInto(field("Nombre"), "Arquitecto");
    press(saveButton());
    await waitFor(() => backend.commands.length === 1, "the save");
    const saved = (backend.commands[0].args as Role[])[0];
    backend.push(event({ type: "role.updated", role: saved }));
    await waitFor(() => roleButton("Arquitecto") !== null, "the new role");
    expect(listedRoles().map(([text]) => text)).toEqual([
      ...Object.values(builtInRoles).map((r) => `${r.icon} ${r.label}`),
      "🤖 Arquitecto",
    ]);
    // A stored role wins over the built-in one of its key.
    backend.push(event({ type: "role.updated", role: { ...builtInRoles.qa, label: "Calidad" } }));
    await waitFor(() => roleButton("Calidad") !== null, "the stored role");
    expect(roleButton("Pruebas")).toBeNull();

    run(() => appStore.getState().openDialog({ kind: "createAgent", floorId: "f1" }));
    const offered = [...dialogBox()!.querySelectorAll("select")]
      .find((s) => s.closest(".field")?.querySelector(".field-label")?.textContent === "Rol")!;
    expect([...offered.options].map((o) => o.value)).toEqual([...Object.keys(builtInRoles), "arquitecto"]);
  });

  it("shows a role's own permission and model, and keeps them unless the user changes them", async () => {
    const own: Role = {
      ...builtInRoles.developer,
      model: { provider: "anthropic", model: "claude-sonnet-4-5" },
      permissions: { ...builtInRoles.developer.permissions, outsideAllowedPaths: "auto" },
    };
    const backend = await linked([own]);
    views.push(openDialog({ kind: "roles" }));
    press(roleButton("Desarrollo"));
    const outside = editor()!.querySelectorAll<HTMLSelectElement>(".permission-line select")[4];
    expect([outside.value, outside.selectedOptions[0].textContent]).toEqual(["auto", "Automático"]);
    const model = field("Modelo sugerido") as unknown as HTMLSelectElement;
    expect([model.value, model.selectedOptions[0].textContent]).toEqual(["claude-sonnet-4-5", "claude-sonnet-4-5"]);
    typeInto(field("Prompt base"), "otro");
    press(saveButton());
    await waitFor(() => backend.commands.length === 1, "the save");
    expect((backend.commands[0].args as Role[])[0]).toMatchObject({ model: own.model, permissions: own.permissions });
  });

  it("counts and cuts the icon by the characters a reader sees", () => {
    recordingBackend();
    views.push(openDialog({ kind: "roles" }));
    press(buttonNamed("+ Nuevo rol"));
    const family = "👩\u200D👩\u200D👧\u200D👦";
    typeInto(field("Icono"), family.repeat(3));
    expect(field("Icono")?.value).toBe(family.repeat(3));
    typeInto(field("Icono"), family.repeat(9));
    expect(field("Icono")?.value).toBe(family.repeat(8));
  });

  it("offers the permissions of each key, never granting work outside the folder automatically", () => {
    recordingBackend();
    views.push(openDialog({ kind: "roles" }));
    const lines = [...editor()!.querySelectorAll(".permission-line")].map((line) => [
      line.querySelector("span")?.textContent,
      [...line.querySelectorAll("option")].map((o) => o.textContent).join("/"),
    ]);
    expect(lines).toEqual([
      ["Leer archivos", "Automático/Preguntar/Denegar"],
      ["Escribir archivos", "Automático/Preguntar/Denegar"],
      ["Ejecutar comandos", "Automático/Preguntar/Denegar"],
      ["Acceso a red", "Automático/Preguntar/Denegar"],
      ["Fuera de la carpeta", "Preguntar/Denegar"],
    ]);
  });

  it("archives a role so that new agents are no longer offered it, while an agent that has it keeps it", async () => {
    const backend = await linked(Object.values(builtInRoles));
    run(() =>
      appStore.setState((state) => ({
        agents: { ...state.agents, a2: makeAgent({ id: "a2", floorId: "f1", name: "Sol", role: "support" }) },
      })),
    );
    views.push(openDialog({ kind: "roles" }));
    press(roleButton("Soporte"));
    press(archivedBox()!.querySelector("input"));
    press(saveButton());
    await waitFor(() => backend.commands.length === 1, "the save");
    backend.push(event({ type: "role.updated", role: (backend.commands[0].args as Role[])[0] }));
    await waitFor(() => roleButton("Soporte") === null, "the archived role to leave the list");

    const offeredRoles = () =>
      [...(dialogBox()?.querySelectorAll<HTMLOptionElement>("option") ?? [])]
        .map((option) => option.textContent)
        .filter((text) => eightLabels.some((label) => text?.endsWith(label)));
    run(() => appStore.getState().openDialog({ kind: "createAgent", floorId: "f1" }));
    expect(offeredRoles()).not.toContain("🎧 Soporte");
    expect(offeredRoles()).toHaveLength(7);
    run(() => appStore.getState().openDialog({ kind: "editAgent", agentId: "a2" }));
    expect(offeredRoles()).toContain("🎧 Soporte");
    run(() => appStore.getState().openDialog({ kind: "editAgent", agentId: "a1" }));
    expect(offeredRoles()).not.toContain("🎧 Soporte");
  });
});
