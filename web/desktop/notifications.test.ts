// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { BackendEvent } from "../core/events";
import { createAppStore } from "../core/store";
import { event, makeAgent, makeFloor, makeTask } from "../core/testFixtures";
import { createEventRouter } from "../frame/routeEvent";
import { defaultSoundSettings } from "../bridge/soundSettings";
import { notificationPrefsKey } from "./notificationPrefs";
import { createNotifier, type NotifierEnvironment } from "./notifications";
import { notificationTiming, type GateTiming } from "./notificationGate";
import { desktopShellOf, type ShellBridge } from "../bridge/shell";

interface Shown {
  title: string;
  body: string;
  tag?: string;
}

/** A browser notification interface that records what it shows and lets a test click it. */
function fakeBrowserNotifications(initial: NotificationPermission, answer: NotificationPermission) {
  const shown: Array<Shown & { click(): void; closed: boolean }> = [];
  let requests = 0;
  class FakeNotification {
    static permission: NotificationPermission = initial;
    static async requestPermission() {
      requests += 1;
      FakeNotification.permission = answer;
      return answer;
    }
    onclick: (() => void) | null = null;
    constructor(title: string, options: NotificationOptions) {
      const record = {
        title,
        body: options.body ?? "",
        tag: options.tag,
        closed: false,
        click: () => this.onclick?.(),
      };
      shown.push(record);
      this.close = () => {
        record.closed = true;
      };
    }
    close() {}
  }
  return { Notification: FakeNotification as unknown as typeof Notification, shown, requests: () => requests };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const building = () =>
  createAppStore(defaultSoundSettings);

/** Every moment notified on its own, to read the rules one event at a time. */
const unmerged: GateTiming = { burstMs: 0, perAgentMs: 0 };

function setUp(
  options: {
    focus?: boolean;
    permission?: NotificationPermission;
    answer?: NotificationPermission;
    timing?: GateTiming;
  } = {},
) {
  const store = building();
  const browser = fakeBrowserNotifications(options.permission ?? "granted", options.answer ?? "granted");
  let focus = options.focus ?? false;
  let inFront = false;
  const focused: string[] = [];
  const environment: NotifierEnvironment = {
    shell: () => null,
    browserNotification: () => browser.Notification,
    hasFocus: () => focus,
    inFront: async () => focus || inFront,
    focusWindow: () => focused.push("window"),
    selectAgent: (id) => store.getState().selectAgent(id),
  };
  const notifier = createNotifier(environment, options.timing ?? unmerged);
  const route = createEventRouter(store, [notifier.notifyOnEvent]);
  route(
    event({
      type: "snapshot",
      snapshot: {
        floors: [makeFloor({ id: "f1" })],
        agents: [
          makeAgent({ id: "a1", floorId: "f1", name: "Lucía", state: "working", currentTaskId: "t1" }),
          makeAgent({ id: "a2", floorId: "f1", name: "Tomás", state: "thinking" }),
          makeAgent({ id: "a3", floorId: "f1", name: "Marta", state: "error" }),
        ],
        messages: [],
        approvals: [],
        tasks: [makeTask({ id: "t1", floorId: "f1", title: "Arreglar el carrito", agentId: "a1", status: "doing" })],
      },
    }),
  );
  return {
    store,
    browser,
    route,
    notifier,
    focused,
    setFocus: (on: boolean) => (focus = on),
    setInFront: (on: boolean) => (inFront = on),
  };
}

const state = (agentId: string, to: string, detail?: string): BackendEvent =>
  event({ type: "agent.state", agentId, state: to, ...(detail === undefined ? {} : { detail }) } as never);
const quota = (status: "ok" | "warning" | "limit"): BackendEvent =>
  event({ type: "plan.quota", quota: { status, utilization: 90 } } as never);
const approval = (agentId: string, description: string): BackendEvent =>
  event({ type: "agent.approval.requested", approvalId: `p-${agentId}`, agentId, description });

beforeEach(() => localStorage.clear());

describe("notifications for routed events", () => {
  it.each<[string, BackendEvent[], Array<[string, string]>]>([
    [
      "an approval request, with the waiting prefix and its blanks cut off",
      [approval("a1", "esperando aprobación:   npm run deploy")],
      [["Lucía pide aprobación", "npm run deploy"]],
    ],
    ["an approval description without the prefix stays whole", [approval("a1", "borrar dist/")], [["Lucía pide aprobación", "borrar dist/"]]],
    ["an unknown agent is «Un agente»", [approval("zz", "ls")], [["Un agente pide aprobación", "ls"]]],
    [
      "a turn done names the task the agent had before the event",
      [state("a1", "idle")],
      [["Lucía terminó", "Tarea: Arreglar el carrito"]],
    ],
    ["a turn done without a task answered in the chat", [state("a2", "idle")], [["Tomás terminó", "Respondió en el chat."]]],
    ["a queued agent going idle has not finished", [state("a1", "idle", "en cola: esperando turno")], []],
    ["an error with its detail", [state("a1", "error", "npm falló")], [["Lucía tuvo un problema", "npm falló"]]],
    ["an error without detail", [state("a2", "error")], [["Tomás tuvo un problema", "Revisa su panel."]]],
    ["error to error, and error to idle, are silent", [state("a3", "error"), state("a3", "idle")], []],
    [
      "quota ok → warning → warning → limit → ok notifies twice",
      [quota("ok"), quota("warning"), quota("warning"), quota("limit"), quota("ok")],
      [
        ["Cuota del plan cerca del límite", "Los agentes no urgentes se pausaron. Vuelven solos cuando se renueve."],
        ["Límite del plan alcanzado", "Los agentes no urgentes se pausaron. Vuelven solos cuando se renueve."],
      ],
    ],
    ["a message and a tool use are silent", [event({ type: "agent.tool", agentId: "a1", tool: "Bash", summary: "ls" })], []],
  ])("%s", async (_name, events, expected) => {
    const { route, browser } = setUp();
    for (const e of events) route(e);
    await settle();
    expect(browser.shown.map((n) => [n.title, n.body])).toEqual(expected);
    expect(browser.shown.every((n) => n.tag === n.title)).toBe(true);
  });

  it("sends nothing while the window has the focus, but the test notification still shows", async () => {
    const { route, browser, notifier } = setUp({ focus: true });
    route(approval("a1", "ls"));
    route(state("a1", "error"));
    route(quota("limit"));
    await notifier.showNotification("NIRAL", "Así se ven los avisos.");
    expect(browser.shown.map((n) => n.title)).toEqual(["NIRAL"]);
  });

  it("reads the stored preferences for every event, a missing field staying on", async () => {
    const { route, browser } = setUp();
    localStorage.setItem(notificationPrefsKey, JSON.stringify({ errors: false, approvals: false }));
    route(state("a1", "error"));
    route(approval("a2", "ls"));
    route(quota("warning"));
    await settle();
    expect(browser.shown.map((n) => n.title)).toEqual(["Cuota del plan cerca del límite"]);
    localStorage.setItem(notificationPrefsKey, "{ roto");
    route(approval("a2", "ls"));
    await settle();
    expect(browser.shown.map((n) => n.title)).toEqual(["Cuota del plan cerca del límite", "Tomás pide aprobación"]);
  });

  it("a click focuses the window, selects the agent and closes the notification", async () => {
    const { route, browser, store, focused } = setUp();
    route(approval("a2", "ls"));
    await settle();
    browser.shown[0].click();
    expect(focused).toEqual(["window"]);
    expect(store.getState().selectedAgentId).toBe("a2");
    expect(browser.shown[0].closed).toBe(true);
  });

  it("asks again after a refusal, and remembers a grant", async () => {
    const { route, browser } = setUp({ permission: "default", answer: "denied" });
    route(approval("a1", "ls"));
    await settle();
    route(approval("a2", "ls"));
    await settle();
    expect(browser.requests()).toBe(2);
    expect(browser.shown).toEqual([]);

    browser.Notification.requestPermission = async () => "granted";
    route(approval("a1", "ls"));
    await settle();
    (browser.Notification as unknown as { permission: string }).permission = "denied";
    route(approval("a2", "ls"));
    await settle();
    expect(browser.shown.map((n) => n.title)).toEqual(["Lucía pide aprobación", "Tomás pide aprobación"]);
  });
});

describe("inside the desktop shell", () => {
  function shellWith(answers: Record<string, unknown>) {
    const calls: Array<[string, unknown]> = [];
    const bridge: ShellBridge = {
      label: "main",
      invoke: async <T,>(command: string, args?: Record<string, unknown>) => {
        calls.push([command, args]);
        if (command in answers) return answers[command] as T;
        throw new Error(`unexpected ${command}`);
      },
      listen: () => () => undefined,
    };
    return { shell: desktopShellOf(bridge), calls };
  }

  it("asks the shell, then hands it only title and body", async () => {
    const { shell, calls } = shellWith({
      "plugin:notification|is_permission_granted": true,
      "plugin:notification|notify": null,
    });
    const notifier = createNotifier({
      shell: () => shell,
      browserNotification: () => undefined,
      hasFocus: () => false,
      inFront: async () => false,
      focusWindow: () => undefined,
      selectAgent: () => undefined,
    });
    await notifier.showNotification("Lucía pide aprobación", "ls", () => undefined);
    await notifier.showNotification("NIRAL", "Así se ven los avisos.");
    expect(calls).toEqual([
      ["plugin:notification|is_permission_granted", undefined],
      ["plugin:notification|notify", { options: { title: "Lucía pide aprobación", body: "ls" } }],
      ["plugin:notification|notify", { options: { title: "NIRAL", body: "Así se ven los avisos." } }],
    ]);
  });

  it("requests permission when the shell has none, shows nothing on a refusal and asks again next time", async () => {
    const { shell, calls } = shellWith({
      "plugin:notification|is_permission_granted": false,
      "plugin:notification|request_permission": "denied",
    });
    const notifier = createNotifier({
      shell: () => shell,
      browserNotification: () => undefined,
      hasFocus: () => false,
      inFront: async () => false,
      focusWindow: () => undefined,
      selectAgent: () => undefined,
    });
    await notifier.showNotification("a", "b");
    await notifier.showNotification("a", "b");
    expect(calls.map(([command]) => command)).toEqual([
      "plugin:notification|is_permission_granted",
      "plugin:notification|request_permission",
      "plugin:notification|is_permission_granted",
      "plugin:notification|request_permission",
    ]);
  });
});

describe("bursts of notifications", () => {
  beforeEach(() => vi.useFakeTimers({ now: new Date("2026-12-14T10:00:00Z") }));
  afterEach(() => vi.useRealTimers());

  /** Routes each event at its second, then lets the minute run out. */
  async function minute(route: (e: BackendEvent) => void, timed: Array<[number, BackendEvent]>) {
    let at = 0;
    for (const [second, e] of timed) {
      await vi.advanceTimersByTimeAsync((second - at) * 1000);
      at = second;
      route(e);
    }
    await vi.advanceTimersByTimeAsync((60 - at) * 1000);
  }

  it("sends one at once, then what comes within ten seconds as one summary, each agent at most once a minute, and loses nothing", async () => {
    const { route, browser } = setUp({ timing: notificationTiming });
    // Nineteen moments in a minute from three agents, as a busy simulated building gives them.
    const timed: Array<[number, BackendEvent]> = [
      [0, approval("a1", "npm test")],
      [1, state("a2", "error", "falló")],
      [2, approval("a3", "git push")],
      [3, state("a1", "error")],
    ];
    for (let second = 6; timed.length < 19; second += 3) {
      const agent = ["a1", "a2", "a3"][timed.length % 3];
      timed.push([second, approval(agent, `paso ${second}`)]);
    }
    await minute(route, timed);
    expect(browser.shown.map((n) => [n.title, n.body])).toEqual([
      ["Lucía pide aprobación", "npm test"],
      [
        "5 avisos nuevos",
        "Tomás tuvo un problema · Marta pide aprobación · Lucía tuvo un problema · Tomás pide aprobación · Marta pide aprobación",
      ],
    ]);

    // The three agents were heard from at 10 s: the rest waits for their minute to be over.
    await vi.advanceTimersByTimeAsync(9_999);
    expect(browser.shown).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(browser.shown.map((n) => n.title)).toEqual(["Lucía pide aprobación", "5 avisos nuevos", "13 avisos nuevos"]);
    // Eight named, the rest counted.
    expect(browser.shown[2].body.split(" · ")).toHaveLength(9);
    expect(browser.shown[2].body).toMatch(/^Lucía pide aprobación · .* · y 5 más$/);
  });

  it("lets a notice held by its agent's minute join the next summary, or go out on its own when the minute is over", async () => {
    const { route, browser } = setUp({ timing: notificationTiming });
    await minute(route, [
      [0, approval("a1", "npm test")],
      [15, approval("a1", "git push")],
      [30, state("a2", "error", "falló")],
    ]);
    expect(browser.shown.map((n) => [n.title, n.body])).toEqual([
      ["Lucía pide aprobación", "npm test"],
      ["2 avisos nuevos", "Lucía pide aprobación · Tomás tuvo un problema"],
    ]);

    // Alone, it waits for the agent's minute, counted from the summary that named the agent at 30 s.
    route(approval("a1", "ls"));
    await vi.advanceTimersByTimeAsync(29_999);
    expect(browser.shown).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(browser.shown.map((n) => [n.title, n.body]).at(-1)).toEqual(["Lucía pide aprobación", "ls"]);
  });

  it.each([
    ["refused permission", { permission: "default", answer: "denied" } as const],
    ["the program in front", {}],
  ])("counts a notice not shown (%s) for neither limit, so the next one shows at once", async (_case, options) => {
    const { route, browser, setInFront } = setUp({ timing: notificationTiming, ...options });
    setInFront("answer" in options ? false : true);
    route(approval("a1", "npm test"));
    await vi.advanceTimersByTimeAsync(0);
    expect(browser.shown).toEqual([]);

    setInFront(false);
    browser.Notification.requestPermission = async () => "granted";
    await vi.advanceTimersByTimeAsync(2_000);
    route(approval("a1", "git push"));
    await vi.advanceTimersByTimeAsync(0);
    expect(browser.shown.map((n) => [n.title, n.body])).toEqual([["Lucía pide aprobación", "git push"]]);
    expect(browser.requests()).toBe("answer" in options ? 1 : 0);
  });

  it("sends none while any window of the program is in front, and the quota is never held back a minute", async () => {
    const { route, browser, setInFront } = setUp({ timing: notificationTiming });
    setInFront(true);
    await minute(route, [
      [0, approval("a1", "ls")],
      [5, approval("a2", "ls")],
    ]);
    expect(browser.shown).toEqual([]);
    setInFront(false);
    await minute(route, [
      [0, quota("warning")],
      [20, quota("limit")],
    ]);
    expect(browser.shown.map((n) => n.title)).toEqual(["Cuota del plan cerca del límite", "Límite del plan alcanzado"]);
  });
});
