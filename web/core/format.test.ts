import { describe, expect, it } from "vitest";

// A zone west of UTC makes the day-key cases meaningful.
process.env.TZ = "America/Los_Angeles";

const { companyName, dayKey, folderName, joinFolder, formatMoney, formatTime, formatUsd, modelLabel, monthKey, truncateText } =
  await import("./format");

describe("formatMoney", () => {
  const banana = { currency: "🍌" };
  it.each([
    [0, "0 🍌"],
    [999, "999 🍌"],
    [1000, "1000 🍌"],
    [9999, "9999 🍌"],
    [10000, "10.000 🍌"],
    [1234567, "1.234.567 🍌"],
    [-12345.6, "\u221212.346 🍌"],
    [-2.5, "\u22122 🍌"],
    [2.5, "3 🍌"],
    // Zero never carries a sign: not a negative zero, nor a small loss that rounds to nothing.
    [-0, "0 🍌"],
    [-1e-9, "0 🍌"],
    [-0.4, "0 🍌"],
    [-0.5, "0 🍌"],
    [-0.6, "\u22121 🍌"],
    // The largest amounts the store accepts are written exactly.
    [Number.MAX_SAFE_INTEGER, "9.007.199.254.740.991 🍌"],
    [-Number.MAX_SAFE_INTEGER, "\u22129.007.199.254.740.991 🍌"],
    [4_503_599_627_370_497, "4.503.599.627.370.497 🍌"],
  ])("%s → %s", (amount, text) => {
    expect(formatMoney(amount, banana)).toBe(text);
  });

  it("writes the configured currency after one plain space", () => {
    expect(formatMoney(-1500, { currency: "€" })).toBe("\u22121500 €");
  });
});

describe("dayKey and monthKey", () => {
  it("uses the local calendar day", () => {
    expect(dayKey("2026-03-05T12:00:00.000Z")).toBe("2026-03-05");
    // 00:30 UTC is still the previous evening in Los Angeles.
    expect(dayKey("2026-03-05T00:30:00.000Z")).toBe("2026-03-04");
    expect(dayKey("2026-01-01T03:00:00.000Z")).toBe("2025-12-31");
    expect(monthKey("2026-01-01T03:00:00.000Z")).toBe("2025-12");
    expect(dayKey(new Date(2026, 10, 9, 23, 59))).toBe("2026-11-09");
  });

  it("gives nothing for an unreadable time", () => {
    expect(dayKey("not a time")).toBe("");
  });
});

describe("small formatters", () => {
  it("formats local clock times on the 24-hour clock", () => {
    expect(formatTime("2026-03-05T17:05:00.000Z")).toBe("09:05");
    expect(formatTime("2026-03-05T07:45:00.000Z")).toBe("23:45");
  });

  it.each([
    ["C:\\dev\\tienda", "tienda"],
    ["/home/ana/proyectos/web/", "web"],
    ["C:\\dev\\tienda\\", "tienda"],
    ["", ""],
    ["\\\\", "\\\\"],
  ])("folderName(%j) → %j", (path, name) => {
    expect(folderName(path)).toBe(name);
  });

  it("labels models", () => {
    expect(modelLabel({ provider: "anthropic", model: "opus" })).toBe("Claude Opus");
    expect(modelLabel({ provider: "anthropic", model: "haiku" })).toBe("Claude Haiku");
    expect(modelLabel({ provider: "ollama", model: "llama3.1:8b" })).toBe("Ollama \u00B7 llama3.1:8b");
  });

  it("names the company, falling back to Mi empresa", () => {
    const setup = { done: true, baseDir: "", ownerName: "" };
    expect(companyName({ ...setup, companyName: "  Velkop  " })).toBe("Velkop");
    expect(companyName({ ...setup, companyName: "   " })).toBe("Mi empresa");
    expect(companyName(null)).toBe("Mi empresa");
  });

  it("writes dollars with two decimals", () => {
    expect(formatUsd(0)).toBe("$0.00");
    expect(formatUsd(12.345)).toBe("$12.35");
  });
});

describe("truncateText", () => {
  it.each([
    ["a".repeat(140), 140, "a".repeat(140)],
    ["a".repeat(141), 140, `${"a".repeat(139)}…`],
    ["a".repeat(200), 140, `${"a".repeat(139)}…`],
    ["hola", 3, "ho…"],
    ["", 140, ""],
    // An emoji counts as one character and is never split.
    [`${"🍌".repeat(5)}`, 4, "🍌🍌🍌…"],
  ])("%j cut at %i gives %j", (text, max, expected) => {
    expect(truncateText(text, max)).toBe(expected);
  });

  it("cuts at 140 when no maximum is given", () => {
    expect(Array.from(truncateText("x".repeat(500)))).toHaveLength(140);
  });
});

describe("joinFolder", () => {
  it.each([
    ["C:\\dev", "C:\\dev\\nombre-del-piso"],
    ["D:\\proyectos\\\\", "D:\\proyectos\\nombre-del-piso"],
    ["D:\\proyectos/", "D:\\proyectos\\nombre-del-piso"],
    ["/home/ana/dev//", "/home/ana/dev/nombre-del-piso"],
    ["/home/ana/dev", "/home/ana/dev/nombre-del-piso"],
  ])("%s joins as %s", (base, joined) => {
    expect(joinFolder(base, "nombre-del-piso")).toBe(joined);
  });
});
