// What travels between a page and the shell.
//
// Page → shell: the object `{command, args, page, top, address}` posted to
// the script-message handler "niral"; the reply is the command's JSON result
// as text, or, to reject the page's promise, the failure as the JSON text of
// `{message, code}` (code only when the failure names its cause). A function
// passed as an argument becomes `{"__niralChannel": id}` on the way; `page`
// names the page load that made the call.
//
// The handler lives in a script world of its own (kBridgeWorld), where no
// script of a page or of a frame in it runs: only the relay script, which is
// in every frame and stamps each call with what it sees of its own frame,
// `top` (the frame is the top-level document) and `address` (the frame's
// address). Pages cannot reach the handler, so they cannot forge the stamp;
// the shell judges a call by the frame that sent it. A page's
// `window.niralShell` hands calls to its frame's relay as DOM events.
//
// Shell → page: `window.__niralShellDeliver(kind, key, payload, page)` with
// kind "event" (key: the event name) or "channel" (key: the channel id; the
// page drops a delivery meant for another load of the page).
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace niral::platform {

inline constexpr std::string_view kMessageHandlerName = "niral";
inline constexpr std::string_view kChannelKey = "__niralChannel";
inline constexpr std::string_view kBridgeWorld = "niral-bridge";
// The largest call, as JSON text, that the shell takes: the page's own calls
// are a few hundred bytes; a larger one is refused before it is parsed.
inline constexpr std::size_t kBridgeCallLimit = 1024 * 1024;

// Why a call over kBridgeCallLimit is refused.
std::string bridge_call_too_large_message();

// The text a failed call is answered with (see above).
std::string call_failure_text(const Error& error);

struct BridgeRequest {
  std::string command;
  nlohmann::json args;          // an object
  std::string page;             // the page load that called; empty when not given
  bool from_top_frame = false;  // sent by the top-level document of the window
  std::string frame_address;    // the sending frame's address
};

// Parses the JSON text of a posted message.
Result<BridgeRequest> parse_bridge_request(std::string_view message_json);

// JSON text that is also a valid JavaScript expression (non-ASCII escaped).
std::string to_script_json(const nlohmann::json& value);

// The call that hands `payload` to the page's listeners or channel.
std::string event_delivery_script(std::string_view event, const nlohmann::json& payload);
std::string channel_delivery_script(long long channel_id, std::string_view page,
                                    const nlohmann::json& payload);

// The document-start script that gives a page `window.niralShell`: the
// window's label, whether WebGL is drawn by the processor (`softwareGl`), the
// user's home folder (`home`), and the functions that call the shell and
// listen to it. The script is platform/bridge_page.js, called with these
// settings as JSON.
std::string bridge_script(std::string_view window_label, bool software_gl = false,
                          std::string_view home = {});

// The document-start script of kBridgeWorld that carries the page's calls to
// the message handler and the answers back: platform/bridge_relay.js, called
// with its settings as JSON.
std::string bridge_relay_script();

}  // namespace niral::platform
