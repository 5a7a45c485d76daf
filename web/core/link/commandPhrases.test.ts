import { describe, expect, it } from "vitest";
import { commandNames } from "./commandTable";
import { failedActions, failureSentence } from "./commandPhrases";
import type { CommandOutcome } from "./contract";

describe("what the user reads when a command does not go through", () => {
  it("names every command's action in Spanish words, never by its code name, each in its own words", () => {
    expect(Object.keys(failedActions).sort()).toEqual([...commandNames].sort());
    for (const name of commandNames) {
      const phrase = failedActions[name];
      expect(phrase, name).toMatch(/^No se /);
      expect(phrase.toLowerCase(), name).not.toContain(name.toLowerCase());
      expect(phrase, name).not.toMatch(/[A-Z][a-z]+[A-Z]/);
    }
    expect(new Set(Object.values(failedActions)).size).toBe(commandNames.length);
  });

  it.each<[string, CommandOutcome, string | null]>([
    ["accepted", { kind: "accepted" }, null],
    ["not delivered", { kind: "notDelivered" }, "No se creó el piso: no hay conexión con el backend. Inténtalo cuando vuelva."],
    ["no answer", { kind: "noAnswer" }, "No se creó el piso: el backend no respondió."],
    ["refused without a reason", { kind: "refused" }, "No se creó el piso: el backend lo rechazó."],
    ["refused with blanks for a reason", { kind: "refused", error: "  " }, "No se creó el piso: el backend lo rechazó."],
    [
      "refused with a sentence",
      { kind: "refused", error: "Ya existe un piso con esa carpeta." },
      "No se creó el piso. Ya existe un piso con esa carpeta.",
    ],
    ["refused with a bare phrase", { kind: "refused", error: "carpeta ocupada" }, "No se creó el piso. Carpeta ocupada."],
    ["refused with a question", { kind: "refused", error: "¿seguro?" }, "No se creó el piso. ¿Seguro?"],
  ])("%s", (_, outcome, sentence) => {
    expect(failureSentence("createFloor", outcome)).toBe(sentence);
  });
});
