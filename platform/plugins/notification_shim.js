// @ts-check
// The page's browser-style `Notification` inside the desktop window: every
// permission question and every notification goes through the bridge to the
// notification plugin, so the calling window's permission set decides.
// Injected at document start, after the bridge object exists.
(() => {
  /** @type {import("../../web/bridge/shell").ShellBridge | undefined} */
  const found = Reflect.get(window, "niralShell");
  if (!found || typeof found.invoke !== "function") return;
  const shell = found;
  let permission = "default";

  // A window whose service is already there reads "granted" from the start;
  // otherwise the page has to ask, as in a browser. The shell judges a call by
  // the document that makes it, which is settled only once the document is
  // parsed, so the question waits for that (before the page's own handlers run).
  const readPermission = () =>
    shell.invoke("plugin:notification|is_permission_granted").then(
      (granted) => {
        if (granted === true && permission === "default") permission = "granted";
      },
      () => undefined,
    );
  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", readPermission, { once: true });
  } else {
    readPermission();
  }

  class DesktopNotification extends EventTarget {
    static get permission() {
      return permission;
    }

    /** @param {unknown} [callback] */
    static async requestPermission(callback) {
      let answer = "denied";
      try {
        answer = (await shell.invoke("plugin:notification|request_permission")) === "granted" ? "granted" : "denied";
      } catch {
        answer = "denied";
      }
      permission = answer;
      if (typeof callback === "function") callback(answer);
      return answer;
    }

    /**
     * @param {unknown} title
     * @param {{body?: unknown, tag?: unknown}} [options]
     */
    constructor(title, options = {}) {
      super();
      this.title = String(title);
      this.body = options.body === undefined || options.body === null ? "" : String(options.body);
      this.tag = options.tag === undefined ? "" : String(options.tag);
      /** @type {((this: DesktopNotification, event: Event) => unknown) | null} */
      this.onclick = null;
      /** @type {((this: DesktopNotification, event: Event) => unknown) | null} */
      this.onshow = null;
      /** @type {((this: DesktopNotification, event: Event) => unknown) | null} */
      this.onerror = null;
      /** @type {((this: DesktopNotification, event: Event) => unknown) | null} */
      this.onclose = null;
      if (permission !== "granted") {
        queueMicrotask(() => this.#fire("error"));
        return;
      }
      shell
        .invoke("plugin:notification|notify", { options: { title: this.title, body: this.body } })
        .then(() => this.#fire("show"), () => this.#fire("error"));
    }

    close() {}

    /** @param {"show" | "error"} type */
    #fire(type) {
      const event = new Event(type);
      this.dispatchEvent(event);
      const handler = type === "show" ? this.onshow : this.onerror;
      if (typeof handler === "function") handler.call(this, event);
    }
  }

  Object.defineProperty(window, "Notification", { value: DesktopNotification, configurable: true, writable: true });
})();
