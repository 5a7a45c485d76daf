import { afterEach, describe, expect, it, vi } from "vitest";
import { defaultEconomySettings } from "../core/economy";
import type { Snapshot } from "../core/events";
import { monthKey } from "../core/format";
import type { EconomyEntry, EconomySettings } from "../core/records";
import { appStore } from "../core/store";
import { event, makeAgent, makeFloor } from "../core/testFixtures";
import { mount, press, run } from "../frame/testing";
import { TopBar } from "../frame/TopBar";
import { buttonNamed, choose, dialogBox, linkedBackend, openDialog, recordingBackend, tableRows, typeInto, waitFor, releasedAfterEach } from "./manageTesting";

const held = releasedAfterEach();
afterEach(() => {
  vi.useRealTimers();
});

const localTime = (year: number, month: number, day: number, hour = 12) =>
  new Date(year, month - 1, day, hour).toISOString();
let serial = 0;
function entry(fields: Partial<EconomyEntry> & Pick<EconomyEntry, "account" | "kind" | "amount">): EconomyEntry {
  serial += 1;
  return { id: `e${serial}`, ts: localTime(2026, 10, 5), note: "", ...fields };
}

const floors = [
  makeFloor({ id: "f1", name: "Tienda online", level: 1 }),
  makeFloor({ id: "f2", name: "App móvil", level: 2 }),
];
const agents = [
  makeAgent({ id: "a1", floorId: "f1", name: "Lucía" }),
  makeAgent({ id: "a2", floorId: "f1", name: "Tomás", role: "designer", status: "paused", model: { provider: "anthropic", model: "haiku" } }),
  makeAgent({ id: "a3", floorId: "f1", name: "Marta", role: "qa", status: "retired", model: { provider: "anthropic", model: "haiku" } }),
  makeAgent({ id: "a4", floorId: "f1", name: "Pedro", role: "support", status: "retired" }),
  makeAgent({ id: "a5", floorId: "f2", name: "Iris" }),
];

const economyWith = (settings: EconomySettings = defaultEconomySettings, balances: Record<string, number> = {}) => ({
  settings,
  balances,
  month: [],
});

const shown = () => dialogBox()?.querySelector(".dialog-body");
const tab = (label: string) =>
  [...(dialogBox()?.querySelectorAll('[role="tab"]') ?? [])].find((t) => t.textContent === label) ?? null;
const select = (name: string) => dialogBox()?.querySelector<HTMLSelectElement>(`select[aria-label="${name}"]`) ?? null;

describe("the payroll, against a linked backend", () => {
  it("lists each agent's month row by row with the total, from the snapshot and the ledger answer", async () => {
    const month = [
      entry({ account: "f1", kind: "salary", amount: -120, agentId: "a1" }),
      entry({ account: "f1", kind: "salary", amount: -120, agentId: "a1" }),
      entry({ account: "f1", kind: "invoice", amount: 330, agentId: "a1" }),
      entry({ account: "f1", kind: "salary", amount: -70, agentId: "a3" }),
      entry({ account: "f1", kind: "salary", amount: -120, agentId: "a1" }),
      entry({ account: "f1", kind: "invoice", amount: 880, agentId: "a1" }),
      entry({ account: "f1", kind: "invoice-void", amount: -880, agentId: "a1" }),
      entry({ account: "f1", kind: "salary", amount: -70, agentId: "a3" }),
      entry({ account: "f1", kind: "invoice", amount: 330, agentId: "a3" }),
      entry({ account: "f1", kind: "invoice", amount: 100, agentId: "gone" }),
      entry({ account: "f1", kind: "rent-out", amount: -150 }),
      entry({ account: "f2", kind: "salary", amount: -120, agentId: "a5" }),
      entry({ account: "building", kind: "rent-in", amount: 150 }),
    ];
    const snapshot: Snapshot = { floors, agents, messages: [], approvals: [], economy: economyWith() };
    const linked = await linkedBackend({
      snapshot,
      replyToQuery: (call) => (call.name === "ledger" ? { value: month } : "no-value"),
    });
    held.closeBackend = linked.close;

    held.view = openDialog({ kind: "economy", floorId: "f1" });
    await waitFor(() => !!dialogBox()?.querySelector(".payroll"), "the payroll");
    expect(linked.backend.queries).toEqual([{ name: "ledger", argument: { month: monthKey(new Date()) } }]);

    const table = dialogBox()!.querySelector(".payroll");
    expect(tableRows(table, "thead")[0]).toEqual([
      "Agente", "Rol", "Modelo", "Días", "Sueldo", "Tareas", "Facturado", "Rentabilidad",
    ]);
    // The floor's working agents first (a paused one without entries too), then the others its entries name;
    // a retired agent without entries and the other floor's agent are left out.
    expect(tableRows(table)).toEqual([
      ["Lucía", "Desarrollo", "Claude Sonnet", "3", "360 🍌", "1", "330 🍌", "−30 🍌"],
      ["Tomás", "Diseño", "Claude Haiku", "0", "0 🍌", "0", "0 🍌", "0 🍌"],
      ["Marta", "Pruebas", "Claude Haiku", "2", "140 🍌", "1", "330 🍌", "190 🍌"],
      ["—", "", "", "0", "0 🍌", "1", "100 🍌", "100 🍌"],
    ]);
    expect(tableRows(table, "tfoot")).toEqual([["Total", "5", "500 🍌", "3", "760 🍌", "260 🍌"]]);
    const losses = [...table!.querySelectorAll(".money-loss")].map((cell) => cell.textContent);
    expect(losses).toEqual(["−30 🍌"]);

    // The building's own cash has no staff, whatever its entries.
    expect([...select("Caja")!.options].map((o) => o.textContent)).toEqual(["App móvil", "Tienda online", "Mi empresa"]);
    choose(select("Caja"), "building");
    expect(shown()?.querySelector("table")).toBeNull();
    expect(shown()?.textContent).toContain("La caja del calvorna no tiene empleados: cobra el alquiler de los pisos.");
  });

  it("sends the whole settings record, keeping what the form does not show and fields left untouched", async () => {
    const stored: EconomySettings = {
      ...defaultEconomySettings,
      qualityBonus: 0.125,
      currency: "€",
      handoffSize: "L",
      modelFactor: { opus: 3 },
      usdToCurrency: 90,
    };
    const linked = await linkedBackend({
      snapshot: { floors, agents, messages: [], approvals: [], economy: economyWith(stored) },
    });
    held.closeBackend = linked.close;
    held.view = openDialog({ kind: "economy", tab: "settings" });

    const field = (label: string) =>
      [...dialogBox()!.querySelectorAll("label.field")].find((f) => f.querySelector(".field-label")?.textContent === label)
        ?.querySelector("input") ?? null;
    expect(field("Bonus de calidad (%)")?.value).toBe("13");
    expect(field("Alquiler semanal (%)")?.value).toBe("10");
    expect(dialogBox()!.textContent).toContain(
      "Gastos de operación: el costo estimado de Claude se descuenta de la caja (90 € por USD)",
    );
    const salaryLabels = [...dialogBox()!.querySelectorAll("fieldset")][1].querySelectorAll(".field-label");
    expect([...salaryLabels].map((l) => l.textContent)).toEqual([
      "Desarrollo", "Gerente", "Diseño", "Finanzas", "Soporte", "Contenido", "Investigación", "Pruebas", "Roles nuevos",
    ]);

    typeInto(field("Alquiler semanal (%)"), "15");
    typeInto(field("Desarrollo"), "-5");
    expect(field("Desarrollo")?.value).toBe("0");
    typeInto(field("Capital de un piso nuevo"), "");
    typeInto(field("grande"), "900");
    press(dialogBox()!.querySelector('input[type="checkbox"]'));
    press(buttonNamed("Guardar"));
    await waitFor(() => linked.backend.commands.length === 1, "the save");

    expect(linked.backend.commands[0]).toEqual({
      name: "setEconomySettings",
      args: [
        {
          ...stored,
          enabled: false,
          rentRate: 0.15,
          floorCapital: 0,
          taskValue: { S: 100, M: 300, L: 900 },
          salary: { ...stored.salary, developer: 0 },
        },
      ],
    });
  });
});

describe("the economy dialog", () => {
  it("without economy data shows only its one line, and the floor's badge is not drawn", () => {
    recordingBackend();
    run(() => appStore.setState({ floors: { f1: floors[0] } }));
    held.view = mount(<TopBar />);
    expect(document.querySelector(".balance-badge")).toBeNull();
    held.view.unmount();
    held.view = openDialog({ kind: "economy" });
    expect(shown()?.textContent).toBe("La economía necesita el backend o el simulador conectados.");
  });

  it("with the game mode off shows the amber line on every tab but the settings", async () => {
    const backend = recordingBackend();
    run(() =>
      appStore.setState({
        floors: { f1: floors[0], f2: floors[1] },
        economy: economyWith({ ...defaultEconomySettings, enabled: false }),
      }),
    );
    held.view = openDialog({ kind: "economy" });
    await backend.queries[0].answer([]);
    // Opened without a floor, it shows the highest floor's cash.
    expect(select("Caja")?.value).toBe("f2");
    const amber = "El modo juego está apagado: no se anotan movimientos nuevos. Actívalo en Ajustes.";
    for (const [label, hasLine] of [["Nómina", true], ["Balance", true], ["Movimientos", true], ["Ajustes", false]] as const) {
      press(tab(label));
      expect(tab(label)?.getAttribute("aria-selected")).toBe("true");
      expect(shown()?.querySelector(".economy-off")?.textContent ?? null, label).toBe(hasLine ? amber : null);
      expect(!!dialogBox()?.querySelector('[aria-label="Mes"]'), label).toBe(label !== "Ajustes");
    }
  });

  it("opened without a floor and with no active floor works on the building's account", async () => {
    const backend = recordingBackend();
    run(() =>
      appStore.setState({
        economy: economyWith(),
        floors: { old: makeFloor({ id: "old", status: "archived" }) },
        setup: { done: true, baseDir: "C:\\dev", ownerName: "Ana", companyName: "Velkop Labs" },
      }),
    );
    held.view = openDialog({ kind: "economy" });
    expect(shown()?.textContent).toContain("Cargando…");
    await backend.queries[0].answer([]);
    expect(select("Caja")?.value).toBe("building");
    expect(select("Caja")?.selectedOptions[0].textContent).toBe("Velkop Labs");
    expect(shown()?.textContent).toContain("La caja del calvorna no tiene empleados");
  });
});

describe("asking for the month's entries", () => {
  it("asks again on a new entry of this month and on a month change, keeping the shown entries and dropping superseded answers", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const backend = recordingBackend();
    run(() => appStore.setState({ floors: { f1: floors[0] }, economy: economyWith() }));
    held.view = openDialog({ kind: "economy", tab: "ledger" });
    const present = monthKey(new Date());
    expect(backend.queries.map((q) => q.argument)).toEqual([{ month: present }]);
    await backend.queries[0].answer([entry({ account: "f1", kind: "invoice", amount: 300, note: "Primera" })]);
    const notes = () => tableRows(shown()!.querySelector(".ledger")).map((row) => row[2]);
    expect(notes()).toEqual(["Primera"]);

    // A new entry of the present month: one question more a second later; the old rows stay while it is out.
    run(() =>
      appStore.getState().applyEvent(
        event({ type: "economy.entry", entry: entry({ account: "f1", kind: "salary", amount: -120, ts: new Date().toISOString() }) }),
      ),
    );
    expect(backend.queries).toHaveLength(1);
    run(() => vi.advanceTimersByTime(1000));
    expect(backend.queries.map((q) => q.argument)).toEqual([{ month: present }, { month: present }]);
    expect(notes()).toEqual(["Primera"]);

    // Another month before that answer comes: the slow answer for the superseded question is dropped.
    typeInto(select("Caja")!.closest(".economy-pickers")!.querySelector<HTMLInputElement>('input[aria-label="Mes"]'), "2026-01");
    expect(backend.queries.map((q) => q.argument)).toEqual([{ month: present }, { month: present }, { month: "2026-01" }]);
    await backend.queries[2].answer([entry({ account: "f1", kind: "adjust", amount: 5, note: "Enero" })]);
    await backend.queries[1].answer([entry({ account: "f1", kind: "salary", amount: -120, note: "Tarde" })]);
    expect(notes()).toEqual(["Enero"]);

    // Emptying the month field goes back to the present month.
    typeInto(shown()!.querySelector<HTMLInputElement>('input[aria-label="Mes"]'), "");
    expect(shown()!.querySelector<HTMLInputElement>('input[aria-label="Mes"]')?.value).toBe(present);
    expect(backend.queries.at(-1)?.argument).toEqual({ month: present });

    // An answer that comes after the dialog closed changes nothing and raises nothing.
    run(() => appStore.getState().openDialog(null));
    await backend.queries.at(-1)!.answer([]);
    expect(dialogBox()).toBeNull();
  });

  it("asks a few times, not once per entry, while 500 entries arrive, and once more after the last", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const backend = recordingBackend();
    run(() => appStore.setState({ floors: { f1: floors[0] }, economy: economyWith() }));
    held.view = openDialog({ kind: "economy", tab: "ledger" });
    for (let i = 0; i < 500; i++) {
      run(() => {
        appStore.getState().applyEvent(
          event({ type: "economy.entry", entry: entry({ id: `many-${i}`, account: "f1", kind: "invoice", amount: 1, ts: new Date().toISOString() }) }),
        );
        // Five entries every 10 ms: 500 entries over a second.
        if (i % 5 === 4) vi.advanceTimersByTime(10);
      });
    }
    run(() => vi.advanceTimersByTime(1000));
    const asked = backend.queries.length;
    expect(asked).toBeGreaterThanOrEqual(2);
    expect(asked).toBeLessThanOrEqual(3);
    // Nothing new: no more questions.
    run(() => vi.advanceTimersByTime(5000));
    expect(backend.queries).toHaveLength(asked);
  });
});

describe("the ledger", () => {
  it("lists the account's entries newest first, filters by kind, and starts over at all kinds on a tab change", async () => {
    const backend = recordingBackend();
    run(() => appStore.setState({ floors: { f1: floors[0] }, economy: economyWith() }));
    held.view = openDialog({ kind: "economy", floorId: "f1", tab: "ledger" });
    const kinds = ["capital", "invoice", "invoice-void", "salary", "rent-out", "rent-in", "upgrade", "operations", "adjust"];
    await backend.queries[0].answer([
      ...kinds.map((kind, i) =>
        entry({ account: "f1", kind, amount: i % 2 ? -10 * (i + 1) : 10 * (i + 1), note: kind, ts: localTime(2026, 10, i + 1, 9) }),
      ),
      entry({ account: "f2", kind: "invoice", amount: 1, note: "otro piso" }),
      // What the backend sent malformed is left out, not shown as "NaN".
      { id: "bad", account: "f1", kind: "invoice", ts: localTime(2026, 10, 9) } as unknown as EconomyEntry,
      "not an entry" as unknown as EconomyEntry,
    ]);

    expect([...select("Tipo")!.options].map((o) => o.textContent)).toEqual([
      "Todos los tipos", "Capital", "Factura", "Anulación", "Sueldo", "Alquiler pagado", "Alquiler cobrado", "Mejora", "Operación", "Ajuste",
    ]);
    const rows = () => tableRows(shown()!.querySelector(".ledger"));
    expect(rows().map((row) => row[2])).toEqual([...kinds].reverse());
    expect(rows()[0]).toEqual([new Intl.DateTimeFormat("es", { day: "2-digit", month: "short", hour: "2-digit", minute: "2-digit" }).format(new Date(2026, 9, 9, 9)), "Ajuste", "adjust", "90 🍌"]);
    expect(rows()[1].slice(1)).toEqual(["Operación", "operations", "−80 🍌"]);
    expect(shown()!.querySelector(".ledger tr:nth-child(2) .money-loss")?.textContent).toBe("−80 🍌");

    choose(select("Tipo"), "upgrade");
    expect(rows()).toHaveLength(1);
    expect(rows()[0].slice(1)).toEqual(["Mejora", "upgrade", "70 🍌"]);
    choose(select("Tipo"), "rent-in");
    choose(select("Caja"), "building");
    expect(shown()?.textContent).toContain("Sin movimientos.");

    press(tab("Balance"));
    press(tab("Movimientos"));
    expect(select("Tipo")?.value).toBe("");
  });
});

describe("the balance", () => {
  it("shows the store's balance, the month's flows without capital, and five weeks with the 31st in 29–31", async () => {
    const backend = recordingBackend();
    run(() => appStore.setState({ floors: { f1: floors[0] }, economy: economyWith(defaultEconomySettings, { f1: -250 }) }));
    held.view = openDialog({ kind: "economy", floorId: "f1", tab: "balance" });
    await backend.queries[0].answer([
      entry({ account: "f1", kind: "capital", amount: 1000, ts: localTime(2026, 10, 1) }),
      entry({ account: "f1", kind: "invoice", amount: 400, ts: localTime(2026, 10, 3) }),
      entry({ account: "f1", kind: "salary", amount: -100, ts: localTime(2026, 10, 28) }),
      entry({ account: "f1", kind: "invoice", amount: 200, ts: localTime(2026, 10, 31) }),
      entry({ account: "f1", kind: "rent-out", amount: -800, ts: localTime(2026, 10, 31, 23) }),
      entry({ account: "f2", kind: "invoice", amount: 5000, ts: localTime(2026, 10, 10) }),
    ]);

    const cards = [...shown()!.querySelectorAll(".balance-card")].map((card) => [
      card.querySelector(".balance-card-label")?.textContent,
      card.querySelector(".balance-card-value")?.textContent,
      card.querySelector(".money-loss") !== null,
    ]);
    expect(cards).toEqual([
      ["Saldo de Tienda online", "−250 🍌", true],
      ["Ingresos del mes", "600 🍌", false],
      ["Gastos del mes", "900 🍌", false],
      ["Beneficio", "−300 🍌", true],
    ]);

    const chart = shown()!.querySelector('[aria-label="Ingresos y gastos por semana"]')!;
    const bars = [...chart.querySelectorAll<HTMLElement>(".bar")].map((bar) => [bar.title, bar.style.height]);
    expect(bars).toEqual([
      ["Ingresos 400 🍌", "50%"], ["Gastos 0 🍌", "0%"],
      ["Ingresos 0 🍌", "0%"], ["Gastos 0 🍌", "0%"],
      ["Ingresos 0 🍌", "0%"], ["Gastos 0 🍌", "0%"],
      ["Ingresos 0 🍌", "0%"], ["Gastos 100 🍌", "12.5%"],
      ["Ingresos 200 🍌", "25%"], ["Gastos 800 🍌", "100%"],
    ]);
    expect([...chart.querySelectorAll(".week-label")].map((l) => l.textContent)).toEqual(["1–7", "8–14", "15–21", "22–28", "29–31"]);

    // The balance card follows the store live, whatever month is shown.
    run(() => appStore.getState().applyEvent(event({ type: "economy.entry", entry: entry({ account: "f1", kind: "adjust", amount: 300, ts: "2020-01-01T12:00:00.000Z" }) })));
    expect(shown()!.querySelector(".balance-card-value")?.textContent).toBe("50 🍌");
  });

  it("shows an empty month as zero flows and stubs only", async () => {
    const backend = recordingBackend();
    run(() => appStore.setState({ floors: { f1: floors[0] }, economy: economyWith(defaultEconomySettings, { f1: 1000 }) }));
    held.view = openDialog({ kind: "economy", tab: "balance" });
    await backend.queries[0].answer([]);
    const values = [...shown()!.querySelectorAll(".balance-card-value")].map((v) => v.textContent);
    expect(values).toEqual(["1000 🍌", "0 🍌", "0 🍌", "0 🍌"]);
    const heights = [...shown()!.querySelectorAll<HTMLElement>(".bar")].map((bar) => bar.style.height);
    expect(heights).toEqual(Array(10).fill("0%"));
  });
});

describe("the settings form's checks", () => {
  it.each([
    ["a fraction", "Bonus de calidad (%)", "2.5"],
    ["a percentage above 100", "Alquiler semanal (%)", "101"],
  ])("refuses to send %s", (_, label, text) => {
    const backend = recordingBackend();
    run(() => appStore.setState({ economy: economyWith() }));
    held.view = openDialog({ kind: "economy", tab: "settings" });
    const input = [...dialogBox()!.querySelectorAll("label.field")]
      .find((f) => f.querySelector(".field-label")?.textContent === label)!
      .querySelector("input")!;
    typeInto(input, text);
    press(buttonNamed("Guardar"));
    expect(backend.commands).toEqual([]);
    typeInto(input, "7");
    press(buttonNamed("Guardar"));
    expect(backend.commands).toHaveLength(1);
  });

  it("puts the stored settings back on Deshacer, and starts over when the stored settings change", () => {
    const backend = recordingBackend();
    run(() => appStore.setState({ economy: economyWith() }));
    held.view = openDialog({ kind: "economy", tab: "settings" });
    const capital = () =>
      [...dialogBox()!.querySelectorAll("label.field")]
        .find((f) => f.querySelector(".field-label")?.textContent === "Capital de un piso nuevo")!
        .querySelector("input")!;
    typeInto(capital(), "5000");
    press(buttonNamed("Deshacer"));
    expect(capital().value).toBe("1000");
    expect(backend.commands).toEqual([]);

    typeInto(capital(), "5000");
    run(() => appStore.getState().applyEvent(event({ type: "economy.settings", settings: { ...defaultEconomySettings, floorCapital: 2000 } })));
    expect(capital().value).toBe("2000");
  });
});

describe("the balance badge", () => {
  it.each([
    [10000, "10.000 🍌", false],
    [1000, "1000 🍌", false],
    [-250, "−250 🍌", true],
  ])("reads %d as %s on the top bar, and opens that floor's payroll", (amount, text, red) => {
    recordingBackend();
    run(() =>
      appStore.setState({
        floors: { f1: floors[0], f2: floors[1] },
        selectedFloorId: "f1",
        economy: economyWith(defaultEconomySettings, { f1: amount, f2: 7 }),
      }),
    );
    held.view = mount(<TopBar />);
    const badge = document.querySelector<HTMLButtonElement>(".balance-badge")!;
    expect(badge.textContent).toBe(text);
    expect(badge.title).toBe("Caja del piso · abre la economía");
    expect(badge.classList.contains("balance-badge-loss")).toBe(red);
    press(badge);
    expect(appStore.getState().dialog).toEqual({ kind: "economy", floorId: "f1" });

    run(() => appStore.getState().applyEvent(event({ type: "economy.settings", settings: { ...defaultEconomySettings, enabled: false } })));
    expect(document.querySelector(".balance-badge")).toBeNull();
  });
});
