import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { pageWordFaults, wordFaults } from "./interfaceWords";

const repository = fileURLToPath(new URL("../..", import.meta.url));

describe("the words of the interface", () => {
  it("hold for the whole page", () => {
    expect(pageWordFaults(repository)).toEqual([]);
  });
});

describe("the word check", () => {
  const faultsOf = (source: string) => wordFaults("web/work/Planted.tsx", source).map((fault) => fault.replace(/^[^:]+:\d+: /, ""));

  it.each<[string, string, string[]]>([
    ["Windows wording in a sentence", `const note = "La clave se guarda en este PC.";`, ["names another system: \"La clave se guarda en este PC.\""]],
    ["another system's folder in a tooltip", `<button title="En Documentos\\NIRAL">x</button>;`, ["gives another system's folder: \"En Documentos\\\\NIRAL\""]],
    ["handoff in a field's label", `<Field label="Handoff">x</Field>;`, ["says handoff, not in Spanish: \"Handoff\""]],
    ["a hook's name in a JSX text", `<p>Último evento PreToolUse</p>;`, ["shows a hook's code name: \"Último evento PreToolUse\""]],
    ["a command's name in a notice", "setNotice(`Falló createFloor: ${why}`);", ["shows a command's or query's code name: \"Falló createFloor:  \""]],
    ["a plural left to the reader", `<div>! {count} error(es)</div>;`, ["leaves the plural to the reader: say the count's own form: \"error(es)\""]],
    [
      "keys, event names, class names, and what goes to the console or an error",
      `const type = "agent.handoff";
      <div className="handoff PC">{handoff}</div>;
      console.warn("NIRAL: the PC said PreToolUse");
      throw new Error("createFloor failed on Windows");`,
      [],
    ],
  ])("%s", (_, source, faults) => {
    expect(faultsOf(source)).toEqual(faults);
  });

  it("says where the fault is", () => {
    expect(wordFaults("web/work/Planted.tsx", `\n\n<p>Carpeta del PC</p>;`)).toEqual([
      'web/work/Planted.tsx:3: names another system: "Carpeta del PC"',
    ]);
  });
});
