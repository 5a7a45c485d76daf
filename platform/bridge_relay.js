// @ts-check
// The relay of the shell's bridge, run at document start in the bridge's own
// script world of every frame, the one place where the message handler
// exists. What it reads of its own frame here is out of reach of the frame's
// scripts, which run in another world. The shell calls this function with
// its settings as JSON.
(
  /** @param {import("../web/bridge/bridgeProtocol").RelaySettings} settings */
  (settings) => {
    "use strict";
    /** @type {{postMessage(message: unknown): Promise<string>}} */
    const handler = Reflect.get(window, "webkit").messageHandlers[settings.handler];
    const doc = document;
    /**
     * @param {number} id
     * @param {import("../web/bridge/bridgeProtocol").BridgeOutcome} outcome
     */
    const answer = (id, outcome) =>
      doc.dispatchEvent(new CustomEvent("niral:bridge-reply", { detail: JSON.stringify({ id, ...outcome }) }));
    /** @param {unknown} error */
    const reason = (error) => {
      if (typeof error === "string") return error;
      const message = error ? /** @type {{message?: unknown}} */ (error).message : undefined;
      return String(message ? message : error);
    };
    // The shell answers a failure as the JSON text of {message, code}.
    /**
     * @param {unknown} error
     * @returns {import("../web/bridge/bridgeProtocol").BridgeOutcome}
     */
    const failure = (error) => {
      const text = reason(error);
      try {
        const told = JSON.parse(text);
        if (told && typeof told.message === "string") {
          return typeof told.code === "string"
            ? { ok: false, error: told.message, code: told.code }
            : { ok: false, error: told.message };
        }
      } catch {}
      return { ok: false, error: text };
    };
    doc.addEventListener("niral:bridge-call", (event) => {
      const detail = String(/** @type {CustomEvent<unknown>} */ (event).detail);
      // A call too large for the shell is answered here, without parsing its
      // body; the page's bridge puts the call's number first.
      if (detail.length > settings.callLimit) {
        const number = /^\{"id":(\d+),/.exec(detail);
        if (number) answer(Number(number[1]), { ok: false, error: settings.tooLargeMessage });
        return;
      }
      /** @type {import("../web/bridge/bridgeProtocol").BridgeCall | null} */
      let call;
      try {
        call = JSON.parse(detail);
      } catch {
        return;
      }
      if (!call || typeof call.id !== "number") return;
      const { id } = call;
      let sent;
      try {
        sent = handler.postMessage({
          command: call.command,
          args: call.args,
          page: call.page,
          top: window === window.top,
          address: String(location.href),
        });
      } catch (error) {
        answer(id, { ok: false, error: reason(error) });
        return;
      }
      sent.then(
        (text) => answer(id, { ok: true, text }),
        (error) => answer(id, failure(error)),
      );
    });
  }
)
