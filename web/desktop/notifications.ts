// Desktop notifications for the moments that need the user while the
// window is not in front. Inside the shell they go through its notification
// commands (checked against the window's permission set); in a browser
// through the browser's own notification interface.

import type { BackendEvent } from "../core/events";
import type { AppState } from "../core/store";
import { appStore } from "../core/store";
import { loadNotificationPrefs } from "./notificationPrefs";
import { desktopShell, type DesktopShell } from "../bridge/shell";
import { createNotificationGate, notificationTiming, type GateClock, type GateTiming } from "./notificationGate";

/** The agent states of a turn in progress. */
const busyStates: ReadonlySet<string> = new Set(["thinking", "working", "talking", "waiting-approval"]);

export interface NotifierEnvironment {
  shell(): DesktopShell | null;
  /** The browser's notification interface, when there is one. */
  browserNotification(): typeof Notification | undefined;
  hasFocus(): boolean;
  /**
   * Whether any window of the program is in front: inside the shell the
   * compact window counts, and so does an open list or menu of either.
   */
  inFront(): Promise<boolean>;
  focusWindow(): void;
  selectAgent(agentId: string): void;
}

/**
 * What became of one notification: shown; not possible here (inside the shell
 * a refusal means the desktop has no notification service, and a browser may
 * have no notifications at all); or refused by the browser's permission.
 */
export type NotificationOutcome = "shown" | "unavailable" | "refused";

export interface Notifier {
  showNotification(title: string, body: string, onClick?: () => void): Promise<NotificationOutcome>;
  notifyOnEvent(event: BackendEvent, before: AppState, after: AppState): void;
}

export function browserNotifierEnvironment(): NotifierEnvironment {
  return {
    shell: desktopShell,
    browserNotification: () => (typeof Notification === "function" ? Notification : undefined),
    hasFocus: () => typeof document !== "undefined" && document.hasFocus(),
    inFront: async () => {
      const shell = desktopShell();
      const focused = typeof document !== "undefined" && document.hasFocus();
      if (!shell || focused) return focused;
      try {
        return await shell.call("plugin:notification|app_in_front");
      } catch {
        return focused;
      }
    },
    focusWindow: () => globalThis.focus?.(),
    selectAgent: (agentId) => appStore.getState().selectAgent(agentId),
  };
}

const approvalPrefix = /^esperando aprobación:\s*/;

export function createNotifier(
  environment: NotifierEnvironment = browserNotifierEnvironment(),
  timing: GateTiming = notificationTiming,
  clock?: GateClock,
): Notifier {
  // Only a granted answer is remembered; a refusal asks again next time.
  let granted = false;

  async function permission(): Promise<boolean> {
    if (granted) return true;
    const shell = environment.shell();
    const Browser = environment.browserNotification();
    if (shell) {
      const pagePermission = Browser?.permission ?? "default";
      if (pagePermission === "default" && (await shell.call("plugin:notification|is_permission_granted"))) {
        granted = true;
      } else {
        granted = (await shell.call("plugin:notification|request_permission")) === "granted";
      }
    } else if (Browser) {
      granted = Browser.permission === "granted" || (await Browser.requestPermission()) === "granted";
    }
    return granted;
  }

  async function showNotification(title: string, body: string, onClick?: () => void): Promise<NotificationOutcome> {
    const shell = environment.shell();
    const Browser = environment.browserNotification();
    if (!shell && !Browser) return "unavailable";
    try {
      // The shell grants notices whenever the desktop has a service to show them.
      if (!(await permission())) return shell ? "unavailable" : "refused";
      if (shell) {
        await shell.call("plugin:notification|notify", { options: { title, body } });
        return "shown";
      }
      const notification = new Browser!(title, { body, tag: title });
      notification.onclick = () => {
        environment.focusWindow();
        onClick?.();
        notification.close();
      };
      return "shown";
    } catch (error) {
      // A failed notification stops nothing; the caller decides whether the user hears of it.
      console.warn("NIRAL: a desktop notification could not be shown", error);
      return "unavailable";
    }
  }

  // The program may have come to the front while a notification waited; then
  // it is not shown, and what was not shown limits nothing that follows.
  const gate = createNotificationGate(
    async (notice) => !(await environment.inFront()) && (await showNotification(notice.title, notice.body, notice.onClick)) === "shown",
    timing,
    clock,
  );

  function notifyOnEvent(event: BackendEvent, before: AppState, after: AppState): void {
    if (environment.hasFocus()) return;
    const prefs = loadNotificationPrefs();
    const agentName = (agentId: string) =>
      Object.hasOwn(after.agents, agentId) ? after.agents[agentId].name : "Un agente";
    const select = (agentId: string) => () => environment.selectAgent(agentId);
    const send = (agentId: string | null, title: string, body: string, onClick?: () => void) =>
      gate.offer({ agentId, title, body, onClick });

    switch (event.type) {
      case "agent.approval.requested":
        if (prefs.approvals) {
          send(
            event.agentId,
            `${agentName(event.agentId)} pide aprobación`,
            event.description.replace(approvalPrefix, ""),
            select(event.agentId),
          );
        }
        return;
      case "agent.state": {
        const earlier = Object.hasOwn(before.agents, event.agentId) ? before.agents[event.agentId] : undefined;
        if (event.state === "error") {
          if (prefs.errors && earlier?.state !== "error") {
            send(event.agentId, `${agentName(event.agentId)} tuvo un problema`, event.detail || "Revisa su panel.", select(event.agentId));
          }
          return;
        }
        if (
          event.state === "idle" &&
          prefs.turnDone &&
          earlier !== undefined &&
          busyStates.has(earlier.state) &&
          !(event.detail ?? "").startsWith("en cola")
        ) {
          const taskId = earlier.currentTaskId;
          const task = taskId != null && Object.hasOwn(after.tasks, taskId) ? after.tasks[taskId] : undefined;
          send(
            event.agentId,
            `${agentName(event.agentId)} terminó`,
            task ? `Tarea: ${task.title}` : "Respondió en el chat.",
            select(event.agentId),
          );
        }
        return;
      }
      case "plan.quota": {
        const status = event.quota.status;
        if (prefs.quota && status !== "ok" && status !== before.quota?.status) {
          send(
            null,
            status === "limit" ? "Límite del plan alcanzado" : "Cuota del plan cerca del límite",
            "Los agentes no urgentes se pausaron. Vuelven solos cuando se renueve.",
          );
        }
        return;
      }
      default:
        return;
    }
  }

  return { showNotification, notifyOnEvent };
}

const pageNotifier = createNotifier();

/** Shows one notification when permitted; nothing is reported back. */
export const showNotification = pageNotifier.showNotification;
/** The notification rules for one routed event, given the store before and after it. */
export const notifyOnEvent = pageNotifier.notifyOnEvent;
