// @ts-check
// The page's side of the shell's bridge, run at document start in every
// page of a window: it gives the page `window.niralShell` (the window's
// label, whether WebGL is drawn by the processor, the user's home folder,
// `invoke` and `listen`). The shell calls this function with the window's
// settings as JSON.
//
// Calls go to the relay of the bridge's own script world as DOM events of
// this document; `page` is new for every load, so a shell-to-page message
// meant for an earlier load of this window (a shortcut channel registered
// before a reload) reaches no function of this one.
(
  /** @param {import("../web/bridge/bridgeProtocol").PageBridgeSettings} settings */
  (settings) => {
    "use strict";
    if (Reflect.get(window, "niralShell")) return;
    const doc = document;
    const { label, softwareGl, home, channelKey } = settings;
    const page = Array.from(crypto.getRandomValues(new Uint32Array(4)), (n) => n.toString(16).padStart(8, "0")).join(
      "",
    );
    /** @type {Map<string, Set<import("../web/bridge/shell").ShellEventHandler>>} */
    const listeners = new Map();
    /** @type {Map<number, (message: unknown) => void>} */
    const channels = new Map();
    /** @type {Map<number, {resolve: (answer: unknown) => void, reject: (failure: unknown) => void}>} */
    const waiting = new Map();
    let nextChannel = 1;
    let nextCall = 1;

    /**
     * The arguments as they travel: a function becomes a channel.
     * @param {unknown} value
     * @returns {unknown}
     */
    const encode = (value) => {
      if (typeof value === "function") {
        const id = nextChannel++;
        channels.set(id, /** @type {(message: unknown) => void} */ (value));
        return { [channelKey]: id };
      }
      if (Array.isArray(value)) return value.map(encode);
      if (value !== null && typeof value === "object") {
        /** @type {Record<string, unknown>} */
        const out = {};
        for (const [key, item] of Object.entries(value)) out[key] = encode(item);
        return out;
      }
      return value;
    };

    /** @param {unknown} error */
    const reason = (error) => {
      if (typeof error === "string") return error;
      const message = error ? /** @type {{message?: unknown}} */ (error).message : undefined;
      return message ? message : String(error);
    };

    doc.addEventListener("niral:bridge-reply", (event) => {
      /** @type {import("../web/bridge/bridgeProtocol").BridgeReply | null} */
      let reply;
      try {
        reply = JSON.parse(String(/** @type {CustomEvent<unknown>} */ (event).detail));
      } catch {
        return;
      }
      const call = reply && waiting.get(reply.id);
      if (!reply || !call) return;
      waiting.delete(reply.id);
      if (!reply.ok) {
        // A failure that names its cause is an Error with that `code`; any
        // other is its message alone.
        call.reject(
          typeof reply.code === "string"
            ? Object.assign(new Error(String(reply.error)), { code: reply.code })
            : String(reply.error),
        );
        return;
      }
      try {
        call.resolve(typeof reply.text === "string" && reply.text !== "" ? JSON.parse(reply.text) : null);
      } catch (error) {
        call.reject(reason(error));
      }
    });

    /** @type {import("../web/bridge/shell").ShellBridge["invoke"]} */
    const invoke = (command, args) => {
      let detail;
      const id = nextCall++;
      try {
        /** @type {import("../web/bridge/bridgeProtocol").BridgeCall} */
        const call = { id, command: String(command), args: encode(args ?? {}), page };
        detail = JSON.stringify(call);
      } catch (error) {
        return Promise.reject(reason(error));
      }
      return new Promise((resolve, reject) => {
        waiting.set(id, { resolve, reject });
        doc.dispatchEvent(new CustomEvent("niral:bridge-call", { detail }));
      });
    };

    /** @type {import("../web/bridge/shell").ShellBridge["listen"]} */
    const listen = (event, fn) => {
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name)?.add(fn);
      return () => listeners.get(name)?.delete(fn);
    };

    /** @param {() => void} hand */
    const handSafely = (hand) => {
      try {
        hand();
      } catch (error) {
        console.error(error);
      }
    };

    /** @type {import("../web/bridge/bridgeProtocol").ShellDelivery} */
    const deliver = (kind, key, payload, target) => {
      if (kind === "event") {
        const event = String(key);
        for (const fn of [...(listeners.get(event) ?? [])]) {
          if (typeof fn === "function") handSafely(() => fn({ event, payload }));
        }
        return;
      }
      if (target !== page) return;
      const fn = channels.get(Number(key));
      if (typeof fn === "function") handSafely(() => fn(payload));
    };

    /** @type {import("../web/bridge/shell").ShellBridge} */
    const bridge = Object.freeze({ label, softwareGl, home, invoke, listen });
    Object.defineProperty(window, "__niralShellDeliver", { value: deliver });
    Object.defineProperty(window, "niralShell", { value: bridge, enumerable: true });
  }
)
