import { describe, expect, it, vi } from "vitest";
import type { TestBackend } from "../../tests/backend/testBackend";
import { until } from "../../tests/backend/until";
import { appStore } from "../core/store";
import { makeAgent, makeFloor } from "../core/testFixtures";
import { press, run } from "../frame/testing";
import { buttonNamed, dialogBox, linkedBackend, openDialog, recordingBackend, typeInto, waitFor, releasedAfterEach } from "./manageTesting";
import { notebookLineCount } from "./NotebookDialog";

const held = releasedAfterEach();

const body = () => dialogBox()!.querySelector(".dialog-body")!;
const textArea = () => body().querySelector<HTMLTextAreaElement>('textarea[aria-label="Cuaderno"]');
const count = () => body().querySelector(".notebook-count");
const saveButton = () => buttonNamed("Guardar", body())!;
const lines = (n: number) => Array.from({ length: n }, (_, i) => `línea ${i + 1}`).join("\n");

async function linked(notebook: "never" | { value: unknown }): Promise<TestBackend> {
  const opened = await linkedBackend({
    snapshot: { floors: [makeFloor({ id: "f1" })], agents: [makeAgent({ id: "a1", floorId: "f1", name: "Lucía" })], messages: [], approvals: [] },
    replyToQuery: (call) => (call.name === "notebook" ? notebook : "no-value"),
    serverOptions: { pingInterval: 600_000, pingTimeout: 600_000 },
  });
  held.closeBackend = opened.close;
  return opened.backend;
}

describe("counting the notebook's lines", () => {
  it.each([
    ["", 0],
    ["\n \n\t\n", 0],
    ["una", 1],
    ["\n\nuna\ndos\n\n\n", 2],
    ["una\n\n\ncuatro", 4],
  ])("%j has %d lines", (text, expected) => {
    expect(notebookLineCount(text)).toBe(expected);
  });
});

describe("the notebook", () => {
  it("shows the stored notebook, saves what is typed untrimmed, and refuses more than 200 lines", async () => {
    const backend = await linked({ value: "Usa pnpm.\n\n\n" });
    held.view = openDialog({ kind: "notebook", agentId: "a1" });
    expect(body().textContent).toBe("Cargando…");
    await waitFor(() => textArea() !== null, "the notebook");
    expect(backend.queries).toEqual([{ name: "notebook", argument: "a1" }]);
    expect(body().querySelector(".muted-note")?.textContent).toBe(
      "Lucía lo lee al empezar cada sesión y lo reescribe cuando aprende algo del proyecto. Puedes corregirlo o añadir lo que quieras que sepa.",
    );
    expect([textArea()?.value, count()?.textContent]).toEqual(["Usa pnpm.\n\n\n", "1 / 200 líneas"]);

    typeInto(textArea(), lines(201));
    expect([count()?.textContent, count()?.classList.contains("notebook-count-over"), saveButton().disabled]).toEqual([
      "201 / 200 líneas",
      true,
      true,
    ]);
    run(() => textArea()!.form!.requestSubmit());

    const twoHundred = `\n${lines(200)}\n\n  `;
    typeInto(textArea(), twoHundred);
    expect([count()?.textContent, saveButton().disabled]).toEqual(["200 / 200 líneas", false]);
    press(saveButton());
    // It closes once the backend has acknowledged the save.
    await waitFor(() => dialogBox() === null, "the acknowledgement");
    expect(backend.commands).toEqual([{ name: "setNotebook", args: ["a1", twoHundred] }]);
  });

  it("does not save over the stored notebook when it could not be read", async () => {
    // Faked before linking: the socket takes its timer functions when it is made.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    const backend = await linked("never");
    held.view = openDialog({ kind: "notebook", agentId: "a1" });
    await until(() => backend.queries.length === 1, "the question");
    run(() => vi.advanceTimersByTime(10_000));
    await waitFor(() => body().querySelector(".error-line") !== null, "the failed read");

    expect(body().querySelector(".error-line")?.textContent).toContain("No se pudo leer el cuaderno");
    expect(textArea()).toBeNull();
    expect(saveButton().disabled).toBe(true);
    press(buttonNamed("Cancelar", body()));
    expect(dialogBox()).toBeNull();
    expect(backend.commands).toEqual([]);
  });

  it("treats no backend at all as a failed read", async () => {
    held.view = openDialog({ kind: "notebook", agentId: "a1" });
    await waitFor(() => body().querySelector(".error-line") !== null, "the failed read");
    expect(saveButton().disabled).toBe(true);
  });

  it("shows an empty notebook, sends nothing on Cancelar, and ignores a late answer for another agent", async () => {
    const backend = recordingBackend();
    held.view = openDialog({ kind: "notebook", agentId: "a1" });
    run(() => appStore.getState().openDialog({ kind: "notebook", agentId: "a2" }));
    expect(backend.queries.map((q) => q.argument)).toEqual(["a1", "a2"]);
    await backend.queries[1].answer("");
    await backend.queries[0].answer("Notas de a1");

    expect([textArea()?.value, textArea()?.placeholder, count()?.textContent]).toEqual(["", "Todavía está vacío.", "0 / 200 líneas"]);
    expect(body().querySelector(".muted-note")?.textContent?.startsWith("El agente lo lee")).toBe(true);
    typeInto(textArea(), "algo");
    press(buttonNamed("Cancelar", body()));
    expect(dialogBox()).toBeNull();
    expect(backend.commands).toEqual([]);
  });
});
