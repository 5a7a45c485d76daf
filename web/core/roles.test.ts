import { describe, expect, it } from "vitest";
import { builtInRoleList, builtInRoles, roleIcon, roleKeyFromLabel, roleLabel, rolePrompts } from "./roles";

describe("roleKeyFromLabel", () => {
  it.each([
    ["Diseño UI/UX", "diseno-ui-ux"],
    ["  Atención al cliente  ", "atencion-al-cliente"],
    ["¡¿…?!", "rol"],
    ["", "rol"],
    ["Ñandú", "nandu"],
    ["a".repeat(50), "a".repeat(40)],
    ["A".repeat(39) + " b", "a".repeat(39) + "-"],
  ])("%j → %j", (label, key) => {
    expect(roleKeyFromLabel(label)).toBe(key);
  });
});

describe("role labels and icons", () => {
  it("fall back from the held roles to the built-in role to the key", () => {
    const held = { qa: { ...builtInRoles.qa, label: "Calidad" } };
    expect(roleLabel(held, "developer")).toBe("Desarrollo");
    expect(roleIcon(held, "content")).toBe("\u270D\uFE0F");
    expect(roleLabel(held, "astronaut")).toBe("astronaut");
    expect(roleIcon(held, "astronaut")).toBe("🤖");
    // A key the object inherits is not a held role.
    expect(roleLabel(held, "constructor")).toBe("constructor");
  });

  it("prefer the held role, an empty label included", () => {
    const held = { developer: { ...builtInRoles.developer, label: "", icon: "🛠" } };
    expect(roleLabel(held, "developer")).toBe("");
    expect(roleIcon(held, "developer")).toBe("🛠");
  });
});

describe("built-in roles", () => {
  it("are the eight roles in order with shared permission defaults", () => {
    expect(builtInRoleList.map((r) => r.key)).toEqual([
      "manager", "developer", "designer", "support", "content", "finance", "researcher", "qa",
    ]);
    for (const role of builtInRoleList) {
      expect(role.permissions).toMatchObject({ readFiles: "auto", network: "ask", outsideAllowedPaths: "deny" });
      expect(role.model.provider).toBe("anthropic");
      expect(builtInRoles[role.key].prompt).toBe(rolePrompts[role.key]);
    }
  });

  it("carry their Markdown prompts byte for byte", () => {
    expect(rolePrompts.qa).toBe(
      [
        "# Pruebas (QA)",
        "",
        "Eres el agente de pruebas de este piso.",
        "",
        "## Qué haces",
        "- Ejecutas los tests del proyecto y lees sus salidas.",
        "- Reproduces fallos reportados con pasos concretos.",
        "- Reportas errores con evidencia: comando, salida relevante, esperado y obtenido.",
        "",
        "## Qué no haces",
        "- No arreglas el código: reportas al desarrollador.",
        "- No cambias tests para que pasen.",
        "- No ejecutas comandos destructivos.",
        "",
        "## Cómo reportas",
        "Por cada fallo: título, pasos para reproducir, resultado esperado, resultado obtenido y severidad. Al final, un resumen de cuántos tests pasaron y fallaron.",
        "",
      ].join("\n"),
    );
    for (const prompt of Object.values(rolePrompts)) {
      expect(prompt).toMatch(/^# .+\n\n.+\n\n## Qué haces\n(- .+\n)+\n## Qué no haces\n(- .+\n)+\n## Cómo reportas\n[^\n]+\n$/);
    }
  });
});
