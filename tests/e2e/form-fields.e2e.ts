import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import type { Snapshot } from "../../web/core/events";
import { makeAgent, makeApproval, makeFloor } from "../../web/core/testFixtures";
import type { TestBackend } from "../backend/testBackend";
import { openLinkedPage, startPageBackend } from "./support/backend";

const building: Snapshot = {
  floors: [makeFloor({ id: "f1", name: "Tienda", level: 1, rootPath: "C:\\dev\\tienda" })],
  agents: [makeAgent({ id: "a1", floorId: "f1", name: "Lucía", deskIndex: 0 })],
  messages: [],
  approvals: [makeApproval({ id: "p1", agentId: "a1", description: "esperando aprobación: npm test" })],
  setup: { done: true, baseDir: "C:\\dev", ownerName: "Ana", companyName: "Velkop Labs" },
};

let backend: TestBackend | undefined;
afterEach(async () => {
  await backend?.close();
  backend = undefined;
});

type FieldRead = [name: string, description: string, invalid: boolean];

interface AxValue {
  value?: unknown;
}
interface AxNode {
  ignored: boolean;
  role?: AxValue;
  name?: AxValue;
  description?: AxValue;
  properties?: { name: string; value: AxValue }[];
}

/** The fields of the open dialog as the engine's accessibility tree gives them: name, description, invalid. */
async function dialogFields(page: Page): Promise<FieldRead[]> {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { result } = await cdp.send("Runtime.evaluate", { expression: "document.querySelector('[role=\"dialog\"]')" });
    const { nodes } = (await cdp.send("Accessibility.queryAXTree", { objectId: result.objectId })) as { nodes: AxNode[] };
    return nodes
      .filter((node) => !node.ignored && ["textbox", "combobox"].includes(String(node.role?.value)))
      .map((node) => [
        String(node.name?.value ?? ""),
        String(node.description?.value ?? ""),
        node.properties?.some((property) => property.name === "invalid" && property.value.value !== "false") ?? false,
      ]);
  } finally {
    await cdp.detach();
  }
}

const plain = (name: string): FieldRead => [name, "", false];
const wrong = (name: string, error: string): FieldRead => [name, error, true];
const permissions = ["Leer archivos", "Escribir archivos", "Ejecutar comandos", "Acceso a red", "Fuera de la carpeta"];
const inDialog = (page: Page) => page.locator('[role="dialog"]');

async function fromMoreMenu(page: Page, item: string): Promise<void> {
  await page.click("text=Más ▾");
  await page.click(`[role="menuitem"]:has-text("${item}")`);
}

describe("form fields with their errors shown", () => {
  it("keep their labels as their names and are described by their errors, in every form", async () => {
    backend = await startPageBackend(building, {
      replyToQuery: (call) => (call.name === "notebook" ? { value: "" } : "no-value"),
    });
    const { page } = await openLinkedPage("/", { viewport: { width: 1280, height: 900 } });
    const dialog = inDialog(page);

    await fromMoreMenu(page, "+ Nuevo piso");
    await dialog.getByRole("button", { name: "Crear piso" }).click();
    expect(await dialogFields(page)).toEqual([
      wrong("Nombre", "Escribe un nombre."),
      wrong("Carpeta del piso (se crea si no existe)", "Indica la carpeta del piso."),
    ]);
    // Found by its name as a reader finds it, and it takes what is typed.
    await dialog.getByRole("textbox", { name: "Nombre", exact: true }).fill("Almacén");
    expect(await dialogFields(page)).toEqual([plain("Nombre"), plain("Carpeta del piso (se crea si no existe)")]);
    await page.keyboard.press("Escape");

    await page.click("text=+ Agente");
    await dialog.getByRole("combobox", { name: "Modelo", exact: true }).selectOption("ollama");
    await dialog.getByRole("combobox", { name: "Modelo de Ollama", exact: true }).fill("");
    await dialog.getByRole("textbox", { name: "Carpeta permitida", exact: true }).fill("");
    await dialog.getByRole("button", { name: "Crear agente" }).click();
    expect(await dialogFields(page)).toEqual([
      plain("Piso"),
      wrong("Nombre", "Escribe un nombre."),
      plain("Rol"),
      plain("Modelo"),
      wrong("Modelo de Ollama", "Indica el modelo de Ollama."),
      wrong("Carpeta permitida", "Indica la carpeta permitida."),
      ...permissions.map(plain),
      plain("Prompt de sistema"),
      plain("Cabeza"),
      plain("Accesorio"),
    ]);
    await page.keyboard.press("Escape");

    await fromMoreMenu(page, "Roles");
    await dialog.getByRole("button", { name: "+ Nuevo rol" }).click();
    await dialog.getByRole("textbox", { name: "Nombre", exact: true }).fill("QA");
    expect(await dialogFields(page)).toEqual([
      plain("Icono"),
      wrong("Nombre", "Ya existe un rol con ese nombre."),
      plain("Modelo sugerido"),
      ...permissions.map(plain),
      plain("Palabras para pasarle trabajo (separadas por comas)"),
      plain("Prompt base"),
    ]);
    await page.keyboard.press("Escape");

    await fromMoreMenu(page, "Importar proyecto");
    await dialog.getByRole("button", { name: "Ver qué hay" }).click();
    await dialog.locator("text=Sin respuesta.").waitFor();
    expect(await dialogFields(page)).toEqual([wrong("Carpeta del proyecto", "Sin respuesta.")]);
    await page.keyboard.press("Escape");

    // The one pending request takes the page to its agent, whose panel opens the notebook.
    await page.click(".approvals-button");
    await page.click('.agent-panel button:has-text("Cuaderno")');
    const notebook = dialog.getByRole("textbox", { name: "Cuaderno", exact: true });
    await notebook.fill(Array.from({ length: 201 }, (_, i) => `línea ${i + 1}`).join("\n"));
    expect(await dialogFields(page)).toEqual([wrong("Cuaderno", "201 / 200 líneas")]);
    await page.keyboard.press("Escape");
  });
});
