/*
 * Turns the page's posted call text into a checked request, and builds the JavaScript text the
 * shell sends back: failure answers, event and channel deliveries, and the two document-start
 * scripts. Every value spliced into script text goes through to_script_json.
 */
#include "platform/bridge_protocol.h"

#include "bridge_scripts.h"

namespace niral::platform {

using nlohmann::json;

Result<BridgeRequest> parse_bridge_request(std::string_view message_json) {
  // Parsing runs without exceptions. Malformed text yields a discarded value and gets the same
  // error as valid JSON that is not an object.
  const json message = json::parse(message_json, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    return make_error("invalid call: expected an object {command, args}");
  }
  const auto command = message.find("command");
  if (command == message.end() || !command->is_string() || command->get<std::string>().empty()) {
    return make_error("invalid call: the command must be a non-empty text");
  }
  json args = json::object();
  // A missing or null args becomes an empty object, and a missing or null page an empty string.
  // Any other wrong type is refused.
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
  // A top or address of the wrong type is ignored rather than refused, leaving false and an empty
  // address. So {"command":"x","top":"yes"} parses with from_top_frame false.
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
  // ASCII escaping is off here, and invalid UTF-8 in the message is replaced rather than thrown
  // on.
  return failure.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string to_script_json(const json& value) {
  // ASCII escaping is on, so every non-ASCII character is written as a backslash-u escape.
  return value.dump(-1, ' ', true, json::error_handler_t::replace);
}

std::string event_delivery_script(std::string_view event, const json& payload) {
  // The && guard makes the script do nothing where the deliver function is undefined. The event
  // name is quoted too, so "ready" with {} gives ...("event","ready",{});
  return "window.__niralShellDeliver&&window.__niralShellDeliver(\"event\"," +
         to_script_json(std::string(event)) + "," + to_script_json(payload) + ");";
}

std::string channel_delivery_script(long long channel_id, std::string_view page,
                                    const json& payload) {
  // Argument order is kind, id, payload, page: channel 7 of page "p1" with {"a":1} gives
  // ...("channel",7,{"a":1},"p1");
  return "window.__niralShellDeliver&&window.__niralShellDeliver(\"channel\"," +
         std::to_string(channel_id) + "," + to_script_json(payload) + "," +
         to_script_json(std::string(page)) + ");";
}

namespace {

// Each script is a function expression of its settings; the call passes
// them as JSON, so no value can change the script around it.
std::string called_with(const char* script, const json& settings) {
  return std::string(script) + "(" + to_script_json(settings) + ");\n";
}

}  // namespace

std::string bridge_script(std::string_view window_label, bool software_gl, std::string_view home) {
  return called_with(kBridgePageScript, {{"label", std::string(window_label)},
                                         {"softwareGl", software_gl},
                                         {"home", std::string(home)},
                                         {"channelKey", std::string(kChannelKey)}});
}

std::string bridge_relay_script() {
  return called_with(kBridgeRelayScript, {{"handler", std::string(kMessageHandlerName)},
                                          {"callLimit", kBridgeCallLimit},
                                          {"tooLargeMessage", bridge_call_too_large_message()}});
}

}  // namespace niral::platform
