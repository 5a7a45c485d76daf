import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { defaultEconomySettings } from "../../web/core/economy";
import type { Snapshot } from "../../web/core/events";
import type { EconomyEntry } from "../../web/core/records";
import { makeAgent, makeApproval, makeFloor, makeTask } from "../../web/core/testFixtures";
import type { TestBackend } from "../backend/testBackend";
import { until } from "../backend/until";
import { openLinkedPage, startPageBackend } from "./support/backend";
import { openPage, saveScreenshot } from "./support/browser";

const markup = "<img src=x onerror=alert(1)>";
const now = () => new Date().toISOString();
const lastMonth = () => {
  const date = new Date();
  return new Date(date.getFullYear(), date.getMonth() - 1, 15, 12).toISOString();
};

function entry(id: string, kind: string, amount: number, ts = now()): EconomyEntry {
  return { id, ts, account: "f1", kind, amount, agentId: "a1", note: "" };
}

function building(): Snapshot {
  return {
    floors: [makeFloor({ id: "f1", name: "Tienda online", level: 1 }), makeFloor({ id: "f2", name: "App móvil", level: 2 })],
    agents: [
      makeAgent({ id: "a1", floorId: "f1", name: "Lucía", state: "waiting-approval", stateDetail: "esperando aprobación:  npm test", costUsd: 1.5 }),
      makeAgent({ id: "a2", floorId: "f2", name: "Tomás", role: "support", model: { provider: "ollama", model: "llama3.1:8b" } }),
    ],
    messages: [
      { id: "m1", agentId: "a1", role: "agent", text: `${markup}\nsegunda línea`, ts: now() },
      { id: "m2", agentId: "a2", role: "agent", text: "de Tomás", ts: now() },
    ],
    approvals: [makeApproval({ id: "p1", agentId: "a1", description: "esperando aprobación:  npm test" })],
    tasks: [makeTask({ id: "t1", floorId: "f1", agentId: "a1", status: "doing", title: "Maquetar la landing" })],
    auth: "plan",
    economy: {
      settings: defaultEconomySettings,
      balances: { f1: 1000 },
      // The void outweighs the invoice; last month's invoice is still in the list until the next snapshot.
      month: [entry("e1", "invoice", 330), entry("e2", "invoice-void", -880), entry("e0", "invoice", 5000, lastMonth())],
    },
    checkpoints: { a1: now() },
    setup: { done: true, baseDir: "C:\\dev", ownerName: "Ana", companyName: "Velkop Labs" },
  };
}

let backend: TestBackend | undefined;
afterEach(async () => {
  await backend?.close();
  backend = undefined;
});

const panel = ".agent-panel";
const inPanel = (selector: string) => `${panel} ${selector}`;
const panelButton = (label: string) => `${panel} button:text-is("${label}")`;

/** Waits for the panel's slide-in to end, so what is measured is where it stays. */
async function settled(page: Page) {
  await page.$eval(panel, (element) => Promise.all(element.getAnimations().map((animation) => animation.finished)));
}

async function openWithBackend(): Promise<{ page: Page; alerts: string[] }> {
  backend = await startPageBackend(building());
  const { page } = await openLinkedPage("/", { viewport: { width: 1440, height: 900 } });
  const alerts: string[] = [];
  page.on("dialog", (dialog) => {
    if (dialog.type() === "alert") {
      alerts.push(dialog.message());
      void dialog.dismiss();
    }
  });
  // One pending approval: the top bar's button selects its agent.
  await page.click(".approvals-button");
  await page.waitForSelector(panel);
  await settled(page);
  return { page, alerts };
}

async function commandsAfter(count: number, more: number) {
  await until(() => backend!.commands.length >= count + more, `${more} command(s) at the backend`, 10_000);
  return backend!.commands.slice(count).map((call) => [call.name, call.args]);
}

describe("agent panel against the test backend", () => {
  it("shows the agent's figures and its text as text", async () => {
    const { page, alerts } = await openWithBackend();
    expect(await page.textContent(inPanel(".agent-name"))).toBe("Lucía");
    expect(await page.textContent(inPanel(".agent-role"))).toBe("Desarrollo · piso Tienda online");
    expect(await page.textContent(inPanel(".state-chip"))).toBe("Esperando aprobación");
    expect(await page.textContent(inPanel(".agent-approval-text"))).toBe("Pide aprobación: npm test");
    expect(await page.$$eval(inPanel(".agent-card-label"), (labels) => labels.map((l) => [l.textContent, (l as HTMLElement).title]))).toEqual([
      ["Facturado este mes", ""],
      ["Tareas hechas hoy", ""],
      ["Costo (estimado)", "Equivalente en precio de API; con el plan no se cobra aparte"],
    ]);
    expect(await page.$$eval(inPanel(".agent-card-value"), (values) => values.map((v) => v.textContent))).toEqual(["−550 🍌", "0", "$1.50"]);

    const bubble = inPanel(".bubble-agent .agent-text");
    expect(await page.textContent(bubble)).toBe(`${markup}\nsegunda línea`);
    expect(await page.$(`${panel} img`)).toBeNull();
    const look = await page.$eval(bubble, (text) => {
      const range = document.createRange();
      range.selectNodeContents(text);
      const tops = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top)));
      return { whiteSpace: getComputedStyle(text).whiteSpace, lines: tops.size };
    });
    expect(look.whiteSpace).toBe("pre-wrap");
    expect(look.lines).toBeGreaterThanOrEqual(2);
    expect(await page.$eval(inPanel(".agent-detail"), (d) => getComputedStyle(d).whiteSpace)).toBe("pre-wrap");
    expect(alerts).toEqual([]);

    const box = await page.$eval(panel, (p) => {
      const r = p.getBoundingClientRect();
      return { top: r.top, right: innerWidth - r.right, bottom: innerHeight - r.bottom, width: r.width };
    });
    expect(box).toEqual({ top: 60, right: 12, bottom: 12, width: 380 });
    // Six controls share the second row: each row stays one line across the panel and no label is cut.
    const rows = await page.$$eval(`${panel} .agent-actions-row`, (all) =>
      all.map((row) => {
        const controls = [...row.children].map((c) => ({ label: c.textContent, cut: c.scrollWidth > c.clientWidth, box: c.getBoundingClientRect() }));
        const first = controls[0].box;
        const last = controls[controls.length - 1].box;
        return {
          cut: controls.filter((c) => c.cut).map((c) => c.label),
          lines: new Set(controls.map((c) => Math.round(c.box.top))).size,
          spread: Math.round(last.right - first.left - row.getBoundingClientRect().width),
        };
      }),
    );
    expect(rows).toEqual([
      { cut: [], lines: 1, spread: 0 },
      { cut: [], lines: 1, spread: 0 },
    ]);
    await saveScreenshot(page, "agent-panel-server");
  });

  it("sends every control's command with its exact arguments and changes nothing until the event", async () => {
    const { page } = await openWithBackend();
    const start = backend!.commands.length;

    await page.click(panelButton("Aprobar"));
    await page.click(panelButton("Negar"));
    await page.click(panelButton("Hecha"));
    await page.fill(inPanel('input[aria-label="Mensaje"]'), "   hola, ¿cómo vas?  ");
    await page.press(inPanel('input[aria-label="Mensaje"]'), "Enter");
    expect(await page.inputValue(inPanel('input[aria-label="Mensaje"]'))).toBe("");
    await page.click(panelButton("Detener"));
    await page.click(panelButton("Pausar"));
    await page.click(inPanel(".agent-urgent input"));
    await page.click(panelButton("A la plantilla"));
    expect(await commandsAfter(start, 8)).toEqual([
      ["resolveApproval", ["p1", true]],
      ["resolveApproval", ["p1", false]],
      ["updateTask", ["t1", { status: "done" }]],
      ["sendMessage", ["a1", "hola, ¿cómo vas?"]],
      ["interruptAgent", ["a1"]],
      ["pauseAgent", ["a1"]],
      ["updateAgent", ["a1", { urgent: true }]],
      ["releaseAgent", ["a1"]],
    ]);

    // Acknowledged, but no event came: the panel shows the store as it was.
    expect(await page.isVisible(inPanel(".agent-approval"))).toBe(true);
    expect(await page.textContent(inPanel(".agent-task-title"))).toBe("Maquetar la landing");
    expect(await page.$$(inPanel(".bubble"))).toHaveLength(1);
    expect(await page.isChecked(inPanel(".agent-urgent input"))).toBe(false);
    expect(await page.isVisible(panelButton("Pausar"))).toBe(true);

    const { agents } = building();
    backend!.push({ type: "agent.updated", ts: now(), agent: { ...agents[0], urgent: true } });
    backend!.push({ type: "agent.approval.resolved", ts: now(), approvalId: "p1", approved: true });
    backend!.push({ type: "agent.paused", ts: now(), agentId: "a1" });
    await page.waitForSelector(inPanel(".agent-approval"), { state: "detached" });
    expect(await page.isChecked(inPanel(".agent-urgent input"))).toBe(true);
    await page.click(panelButton("Reanudar"));
    expect(await commandsAfter(start, 9)).toContainEqual(["resumeAgent", ["a1"]]);
  });

  it("retires only after the confirmation", async () => {
    const { page } = await openWithBackend();
    const start = backend!.commands.length;
    const confirmations: string[] = [];
    let accept = false;
    page.on("dialog", (dialog) => {
      if (dialog.type() !== "confirm") return;
      confirmations.push(dialog.message());
      void (accept ? dialog.accept() : dialog.dismiss());
    });
    await page.click(panelButton("Retirar"));
    accept = true;
    await page.click(panelButton("Retirar"));
    expect(await commandsAfter(start, 1)).toEqual([["retireAgent", ["a1"]]]);
    expect(confirmations).toEqual([
      "¿Retirar a Lucía? Deja de trabajar; su historial se conserva.",
      "¿Retirar a Lucía? Deja de trabajar; su historial se conserva.",
    ]);
    expect(await page.isVisible(panel)).toBe(true);
    backend!.push({ type: "agent.retired", ts: now(), agentId: "a1" });
    await page.waitForSelector(panel, { state: "detached" });
  });

  it("opens the agent's dialogs", async () => {
    const { page } = await openWithBackend();
    for (const [label, title] of [
      ["Editar", "Editar agente"],
      ["Mover de piso", "Mover de piso"],
      ["Tareas", "Tareas"],
      ["Historial", "Historial"],
      ["Cuaderno", "Cuaderno"],
      ["Deshacer…", "Deshacer lo que hizo"],
    ]) {
      await page.click(panelButton(label));
      expect(await page.getAttribute('[role="dialog"]', "aria-label"), label).toBe(title);
      await page.keyboard.press("Escape");
      await page.waitForSelector('[role="dialog"]', { state: "detached" });
    }
  });

  it("streams the reply into one dashed bubble that the final message replaces", async () => {
    const { page } = await openWithBackend();
    backend!.push({ type: "agent.message", ts: now(), agentId: "a1", role: "user", text: "¿Vas?" });
    for (const text of ["Voy", "Voy con", "Voy con eso\ny luego el resto"]) {
      backend!.push({ type: "agent.stream", ts: now(), agentId: "a1", text });
    }
    await page.waitForFunction(() => document.querySelector(".bubble-streaming")?.textContent === "Voy con eso\ny luego el resto");
    expect(await page.$$(inPanel(".bubble-streaming"))).toHaveLength(1);
    expect(await page.$eval(inPanel(".bubble-streaming"), (b) => getComputedStyle(b).borderStyle)).toBe("dashed");
    // The newest line is scrolled into view.
    const chatEndVisible = () =>
      page.$eval(inPanel(".agent-chat"), (chat) => chat.scrollTop + chat.clientHeight >= chat.scrollHeight - 1);
    expect(await chatEndVisible()).toBe(true);

    backend!.push({ type: "agent.message", ts: now(), agentId: "a1", role: "agent", text: "Voy con eso\ny luego el resto." });
    await page.waitForSelector(inPanel(".bubble-streaming"), { state: "detached" });
    expect(await page.$$eval(inPanel(".bubble > .agent-text"), (bubbles) => bubbles.map((b) => b.textContent))).toEqual([
      `${markup}\nsegunda línea`,
      "¿Vas?",
      "Voy con eso\ny luego el resto.",
    ]);
    expect(await chatEndVisible()).toBe(true);
  });

  it("keeps the buttons a user is about to press in place while the task and approval blocks come and go", async () => {
    // A chat long enough to scroll, shown at its end.
    const lines = Array.from({ length: 30 }, (_, i) => ({ id: `c${i}`, agentId: "a1", role: "agent" as const, text: `línea ${i + 1}`, ts: now() }));
    backend = await startPageBackend({ ...building(), tasks: [], messages: lines });
    const { page } = await openLinkedPage("/", { viewport: { width: 1280, height: 800 } });
    await page.click(".approvals-button");
    await page.waitForSelector(panel);
    await settled(page);
    const place = async (label: string) => {
      await page.waitForSelector(panelButton(label));
      // After the layout and the chat's own scrolling have settled.
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      return page.$eval(panelButton(label), (button) => {
        const box = button.getBoundingClientRect();
        return [box.left, box.top, box.width, box.height].map(Math.round);
      });
    };
    const answers = async () => ({ approve: await place("Aprobar"), deny: await place("Negar") });
    const newestLineShown = () =>
      page.$eval(inPanel(".agent-chat"), (chat) => {
        const last = [...chat.querySelectorAll(".bubble")].at(-1)!.getBoundingClientRect();
        const box = chat.getBoundingClientRect();
        return last.top >= box.top && last.bottom <= box.bottom + 1;
      });
    const firstAnswers = await answers();
    expect(await newestLineShown()).toBe(true);

    const task = makeTask({ id: "t1", floorId: "f1", agentId: "a1", status: "doing", title: "Maquetar la landing" });
    backend.push({ type: "task.created", ts: now(), task });
    const done = await place("Hecha");
    expect(await answers(), "a task block appeared").toEqual(firstAnswers);

    backend.push({ type: "agent.approval.resolved", ts: now(), approvalId: "p1", approved: true });
    await page.waitForSelector(inPanel(".agent-approval"), { state: "detached" });
    expect(await place("Hecha"), "the approval went").toEqual(done);

    backend.push({ type: "agent.approval.requested", ts: now(), approvalId: "p2", agentId: "a1", description: "git push" });
    expect(await answers(), "another approval came").toEqual(firstAnswers);
    expect(await place("Hecha"), "another approval came").toEqual(done);
    expect(await newestLineShown(), "the chat made room for the approval").toBe(true);

    backend.push({ type: "task.updated", ts: now(), task: { ...task, status: "done" } });
    await page.waitForSelector(panelButton("Hecha"), { state: "detached" });
    expect(await answers(), "the task block went").toEqual(firstAnswers);
    await saveScreenshot(page, "agent-panel-approval-kept");
  });

  it("drops the typed text when another agent is selected", async () => {
    const { page } = await openWithBackend();
    await page.fill(inPanel('input[aria-label="Mensaje"]'), "a medio escribir");
    backend!.push({ type: "agent.approval.resolved", ts: now(), approvalId: "p1", approved: false });
    backend!.push({ type: "agent.approval.requested", ts: now(), approvalId: "p2", agentId: "a2", description: "curl example.org" });
    await page.waitForSelector(".approvals-button.has-pending .approvals-badge:text-is('1')");
    await page.waitForSelector(inPanel(".agent-approval"), { state: "detached" });
    await page.click(".approvals-button");
    await page.waitForFunction(() => document.querySelector(".agent-panel .agent-name")?.textContent === "Tomás");
    expect(await page.inputValue(inPanel('input[aria-label="Mensaje"]'))).toBe("");
    expect(await page.getAttribute(inPanel('input[aria-label="Mensaje"]'), "placeholder")).toBe("Escribe a Tomás…");
    expect(await page.textContent(inPanel(".agent-model"))).toBe("Ollama · llama3.1:8b");
    expect(await page.textContent(inPanel(".agent-approval-text"))).toBe("Pide aprobación: curl example.org");
    // A local model: no estimate, but the plan's tooltip, and no Urgente box.
    expect(await page.$$eval(inPanel(".agent-card-label"), (labels) => [labels[2].textContent, (labels[2] as HTMLElement).title])).toEqual([
      "Costo",
      "Equivalente en precio de API; con el plan no se cobra aparte",
    ]);
    expect(await page.$(inPanel(".agent-urgent"))).toBeNull();
    expect(await page.$$eval(inPanel(".bubble > .agent-text"), (b) => b.map((x) => x.textContent))).toEqual(["de Tomás"]);
  });
});

describe("agent panel in the simulator", () => {
  it("selects an agent, approves its request, sees it back at work and chats with it", async () => {
    const { page } = await openPage("/?sim", { viewport: { width: 1440, height: 900 } });
    await page.waitForSelector('[data-source="sim"]');
    // Press the approvals button at a moment when exactly one request is
    // pending, so it selects that agent; then press "Aprobar" in the same turn
    // of the page that finds the request shown, since the simulator grants an
    // unanswered request on its own after a few seconds and a loaded machine
    // could let that happen between finding the button and pressing it.
    const approved = await page.waitForFunction(
      () => {
        const request = document.querySelector(".agent-panel .agent-approval");
        if (request) {
          const approve = [...request.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent === "Aprobar");
          if (!approve || approve.disabled) return false;
          const seen = {
            name: document.querySelector(".agent-panel .agent-name")?.textContent ?? "",
            text: request.querySelector(".agent-approval-text")?.textContent ?? "",
          };
          approve.click();
          return seen;
        }
        document.querySelector<HTMLElement>('[role="dialog"] [aria-label="Cerrar"]')?.click();
        const button = document.querySelector<HTMLButtonElement>(".approvals-button");
        if (button && !button.disabled && button.querySelector(".approvals-badge")?.textContent === "1") button.click();
        return false;
      },
      undefined,
      { timeout: 120_000, polling: 200 },
    );
    const { name, text } = (await approved.jsonValue()) as { name: string; text: string };
    expect(text).toMatch(/^Pide aprobación: (npm install|git push|borrar dist\/|curl \S+)$/);

    await page.waitForSelector(inPanel(".agent-approval"), { state: "detached" });
    await page.waitForFunction(() => document.querySelector(".agent-panel .agent-detail")?.textContent === "ejecutando lo aprobado");
    expect(await page.textContent(inPanel(".state-chip"))).toBe("Trabajando");
    await saveScreenshot(page, "agent-panel-simulator-approved");

    const before = await page.$$eval(inPanel(".bubble-agent"), (bubbles) => bubbles.length);
    await page.fill(inPanel('input[aria-label="Mensaje"]'), "¿Cómo va eso?");
    await page.press(inPanel('input[aria-label="Mensaje"]'), "Enter");
    await page.waitForSelector(inPanel('.bubble-user:has-text("¿Cómo va eso?")'));
    await page.waitForFunction(
      (count) => document.querySelectorAll(".agent-panel .bubble-agent").length > count,
      before,
      { timeout: 10_000 },
    );
    const replies = [
      "Entendido, me pongo con eso.",
      "Dale, te aviso cuando termine.",
      "Buena idea. Lo reviso y te cuento.",
      "Ok. ¿Lo quieres para hoy?",
    ];
    const newLines = await page.$$eval(inPanel(".bubble-agent > .agent-text"), (bubbles, count) => bubbles.slice(count).map((b) => b.textContent), before);
    expect(newLines.some((line) => replies.includes(line ?? "")), newLines.join(" | ")).toBe(true);
    expect(await page.textContent(inPanel(".agent-name"))).toBe(name);
    await saveScreenshot(page, "agent-panel-simulator");
  });
});
