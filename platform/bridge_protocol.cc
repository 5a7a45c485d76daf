#include "platform/bridge_protocol.h"

namespace niral::platform {

using nlohmann::json;

Result<BridgeRequest> parse_bridge_request(std::string_view message_json) {
  const json message = json::parse(message_json, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    return make_error("invalid call: expected an object {command, args}");
  }
  const auto command = message.find("command");
  if (command == message.end() || !command->is_string() || command->get<std::string>().empty()) {
    return make_error("invalid call: the command must be a non-empty text");
  }
  json args = json::object();
  if (const auto found = message.find("args"); found != message.end() && !found->is_null()) {
    if (!found->is_object()) return make_error("invalid call: the arguments must be an object");
    args = *found;
  }
  std::string page;
  if (const auto found = message.find("page"); found != message.end() && !found->is_null()) {
    if (!found->is_string()) return make_error("invalid call: the page must be a text");
    page = found->get<std::string>();
  }
  BridgeRequest request;
  request.command = command->get<std::string>();
  request.args = std::move(args);
  request.page = std::move(page);
  if (const auto top = message.find("top"); top != message.end() && top->is_boolean()) {
    request.from_top_frame = top->get<bool>();
  }
  if (const auto address = message.find("address");
      address != message.end() && address->is_string()) {
    request.frame_address = address->get<std::string>();
  }
  return request;
}

std::string bridge_call_too_large_message() {
  return "invalid call: larger than " + std::to_string(kBridgeCallLimit) + " bytes";
}

std::string call_failure_text(const Error& error) {
  json failure = {{"message", error.message}};
  if (!error.code.empty()) failure["code"] = error.code;
  return failure.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string to_script_json(const json& value) {
  return value.dump(-1, ' ', true, json::error_handler_t::replace);
}

std::string event_delivery_script(std::string_view event, const json& payload) {
  return "window.__niralShellDeliver&&window.__niralShellDeliver(\"event\"," +
         to_script_json(std::string(event)) + "," + to_script_json(payload) + ");";
}

std::string channel_delivery_script(long long channel_id, std::string_view page,
                                    const json& payload) {
  return "window.__niralShellDeliver&&window.__niralShellDeliver(\"channel\"," +
         std::to_string(channel_id) + "," + to_script_json(payload) + "," +
         to_script_json(std::string(page)) + ");";
}

std::string bridge_script(std::string_view window_label, bool software_gl, std::string_view home) {
  // The label is fixed here, per webview. Calls go to the relay of the
  // bridge's own script world as DOM events of this document; `page` is new
  // for every load, so a shell-to-page message meant for an earlier load of
  // this window (a shortcut channel registered before a reload) reaches no
  // function of this one.
  return R"js((() => {
  "use strict";
  if (window.niralShell) return;
  const doc = document;
  const label = )js" +
         to_script_json(std::string(window_label)) + R"js(;
  const softwareGl = )js" +
         (software_gl ? "true" : "false") + R"js(;
  const home = )js" +
         to_script_json(std::string(home)) + R"js(;
  const page = Array.from(crypto.getRandomValues(new Uint32Array(4)), (n) =>
    n.toString(16).padStart(8, "0"),
  ).join("");
  const listeners = new Map();
  const channels = new Map();
  const waiting = new Map();
  let nextChannel = 1;
  let nextCall = 1;

  const encode = (value) => {
    if (typeof value === "function") {
      const id = nextChannel++;
      channels.set(id, value);
      return { )js" +
         std::string(kChannelKey) + R"js(: id };
    }
    if (Array.isArray(value)) return value.map(encode);
    if (value !== null && typeof value === "object") {
      const out = {};
      for (const [key, item] of Object.entries(value)) out[key] = encode(item);
      return out;
    }
    return value;
  };

  const reason = (error) =>
    typeof error === "string" ? error : error && error.message ? error.message : String(error);

  doc.addEventListener("niral:bridge-reply", (event) => {
    let reply;
    try {
      reply = JSON.parse(String(event.detail));
    } catch {
      return;
    }
    const call = reply && waiting.get(reply.id);
    if (!call) return;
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

  const invoke = (command, args = {}) => {
    let detail;
    const id = nextCall++;
    try {
      detail = JSON.stringify({ id, command: String(command), args: encode(args ?? {}), page });
    } catch (error) {
      return Promise.reject(reason(error));
    }
    return new Promise((resolve, reject) => {
      waiting.set(id, { resolve, reject });
      doc.dispatchEvent(new CustomEvent("niral:bridge-call", { detail }));
    });
  };

  const listen = (event, fn) => {
    const name = String(event);
    if (!listeners.has(name)) listeners.set(name, new Set());
    listeners.get(name).add(fn);
    return () => listeners.get(name)?.delete(fn);
  };

  const deliver = (kind, key, payload, target) => {
    if (kind === "channel" && target !== page) return;
    const targets = kind === "event" ? [...(listeners.get(key) ?? [])] : [channels.get(key)];
    for (const fn of targets) {
      if (typeof fn !== "function") continue;
      try {
        fn(kind === "event" ? { event: key, payload } : payload);
      } catch (error) {
        console.error(error);
      }
    }
  };

  Object.defineProperty(window, "__niralShellDeliver", { value: deliver });
  Object.defineProperty(window, "niralShell", {
    value: Object.freeze({ label, softwareGl, home, invoke, listen }),
    enumerable: true,
  });
})();
)js";
}

std::string bridge_relay_script() {
  // Runs in the bridge's script world of every frame, the one place where the
  // message handler exists. What it reads of its own frame here is out of
  // reach of the frame's scripts, which run in another world.
  return R"js((() => {
  "use strict";
  const handler = window.webkit.messageHandlers.)js" +
         std::string(kMessageHandlerName) + R"js(;
  const doc = document;
  const answer = (id, outcome) =>
    doc.dispatchEvent(new CustomEvent("niral:bridge-reply", { detail: JSON.stringify({ id, ...outcome }) }));
  const reason = (error) =>
    typeof error === "string" ? error : error && error.message ? error.message : String(error);
  // The shell answers a failure as the JSON text of {message, code}.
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
    const detail = String(event.detail);
    // A call too large for the shell is answered here, without parsing its
    // body; the page's bridge puts the call's number first.
    if (detail.length > )js" +
         std::to_string(kBridgeCallLimit) + R"js() {
      const number = /^\{"id":(\d+),/.exec(detail);
      if (number) answer(Number(number[1]), { ok: false, error: )js" +
         to_script_json(bridge_call_too_large_message()) + R"js( });
      return;
    }
    let call;
    try {
      call = JSON.parse(detail);
    } catch {
      return;
    }
    if (!call || typeof call.id !== "number") return;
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
      answer(call.id, { ok: false, error: reason(error) });
      return;
    }
    sent.then(
      (text) => answer(call.id, { ok: true, text }),
      (error) => answer(call.id, failure(error)),
    );
  });
})();
)js";
}

}  // namespace niral::platform
