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
  return BridgeRequest{command->get<std::string>(), std::move(args)};
}

std::string to_script_json(const json& value) {
  return value.dump(-1, ' ', true, json::error_handler_t::replace);
}

std::string event_delivery_script(std::string_view event, const json& payload) {
  return "window.__niralShellDeliver&&window.__niralShellDeliver(\"event\"," +
         to_script_json(std::string(event)) + "," + to_script_json(payload) + ");";
}

std::string channel_delivery_script(long long channel_id, const json& payload) {
  return "window.__niralShellDeliver&&window.__niralShellDeliver(\"channel\"," +
         std::to_string(channel_id) + "," + to_script_json(payload) + ");";
}

std::string bridge_script(std::string_view window_label) {
  // The message handler is captured before any page script runs, so a page
  // cannot swap it; the label is fixed here, per webview.
  return R"js((() => {
  "use strict";
  if (window.niralShell) return;
  const handler = window.webkit.messageHandlers.)js" +
         std::string(kMessageHandlerName) + R"js(;
  const label = )js" +
         to_script_json(std::string(window_label)) + R"js(;
  const listeners = new Map();
  const channels = new Map();
  let nextChannel = 1;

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

  const invoke = (command, args = {}) => {
    let message;
    try {
      message = { command: String(command), args: encode(args ?? {}) };
    } catch (error) {
      return Promise.reject(reason(error));
    }
    return handler.postMessage(message).then(
      (text) => (typeof text === "string" && text !== "" ? JSON.parse(text) : null),
      (error) => Promise.reject(reason(error)),
    );
  };

  const listen = (event, fn) => {
    const name = String(event);
    if (!listeners.has(name)) listeners.set(name, new Set());
    listeners.get(name).add(fn);
    return () => listeners.get(name)?.delete(fn);
  };

  const deliver = (kind, key, payload) => {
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
    value: Object.freeze({ label, invoke, listen }),
    enumerable: true,
  });
})();
)js";
}

}  // namespace niral::platform
