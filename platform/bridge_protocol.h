// What travels between a page and the shell.
//
// Page → shell: the object `{command: string, args: object}` posted to the
// script-message handler "niral"; the reply is the command's JSON result as
// text, or an error message that rejects the page's promise. A function
// passed as an argument becomes `{"__niralChannel": id}` on the way.
//
// Shell → page: `window.__niralShellDeliver(kind, key, payload)` with kind
// "event" (key: the event name) or "channel" (key: the channel id).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace niral::platform {

inline constexpr std::string_view kMessageHandlerName = "niral";
inline constexpr std::string_view kChannelKey = "__niralChannel";

struct BridgeRequest {
  std::string command;
  nlohmann::json args;  // an object
};

// Parses the JSON text of a posted message.
Result<BridgeRequest> parse_bridge_request(std::string_view message_json);

// JSON text that is also a valid JavaScript expression (non-ASCII escaped).
std::string to_script_json(const nlohmann::json& value);

// The call that hands `payload` to the page's listeners or channel.
std::string event_delivery_script(std::string_view event, const nlohmann::json& payload);
std::string channel_delivery_script(long long channel_id, const nlohmann::json& payload);

// The document-start script that gives a page `window.niralShell`.
std::string bridge_script(std::string_view window_label);

}  // namespace niral::platform
