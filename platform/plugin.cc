/*
 * Implements shell-to-page channels, one-shot answers and the typed argument readers of a command
 * call. Channel::send hands a message to a ChannelSink shared with the app, which posts it to the
 * main loop to run in the window found by label; detach makes later deliveries do nothing. Copies
 * of an Answer share one stored settle function, and whichever copy answers first empties it for
 * all of them.
 */
#include "platform/plugin.h"

#include <utility>

#include "platform/app_internal.h"
#include "platform/bridge_protocol.h"

namespace niral::platform {

Channel::Channel(std::shared_ptr<ChannelSink> sink, std::string window_label, std::string page,
                 long long id)
    : sink_(std::move(sink)),
      window_label_(std::move(window_label)),
      page_(std::move(page)),
      id_(id) {}

Answer::Answer(std::function<void(const CommandResult&)> settle)
    : settle_(std::make_shared<std::function<void(const CommandResult&)>>(std::move(settle))) {}

void Answer::operator()(const CommandResult& result) const {
  // Empty once any copy has answered, or when the Answer was built with no function, so later
  // answers stop here.
  if (!*settle_) return;
  // Released before it runs, so whatever it holds goes with the first answer.
  const auto settle = std::exchange(*settle_, nullptr);
  settle(result);
}

void Channel::send(const nlohmann::json& message) const {
  if (sink_) sink_->deliver(window_label_, page_, id_, message);
}

void ChannelSink::deliver(const std::string& label, const std::string& page, long long id,
                          const nlohmann::json& payload) {
  // The lock is held across the check and the post, so detach cannot clear app_ between them; it
  // waits until this post is done.
  std::lock_guard lock(mutex_);
  if (app_ == nullptr) return;
  App* app = app_;
  // Everything is captured by value because the task runs later on the main loop; the window is
  // looked up only then, so a message for a window closed by that time is dropped.
  app->post([app, label, page, id, payload] {
    if (Window* window = app->window(label)) {
      window->evaluate_script(channel_delivery_script(id, page, payload));
    }
  });
}

void ChannelSink::detach() {
  std::lock_guard lock(mutex_);
  app_ = nullptr;
}

Result<Channel> CommandCall::channel(std::string_view name) const {
  const auto found = args.find(name);
  // The argument must be an object holding an integer under kChannelKey; any other shape is
  // reported as "must be a function".
  if (found == args.end() || !found->is_object() || !found->contains(kChannelKey) ||
      !(*found)[kChannelKey].is_number_integer()) {
    return make_error(command + ": the argument " + std::string(name) + " must be a function");
  }
  // The channel keeps the calling window label and page load, so its sends are addressed to the
  // page load that made this call.
  return Channel(app.channel_sink(), window_label, page, (*found)[kChannelKey].get<long long>());
}

Result<std::string> string_arg(const CommandCall& call, std::string_view name) {
  const auto found = call.args.find(name);
  if (found == call.args.end() || !found->is_string()) {
    return make_error(call.command + ": the argument " + std::string(name) + " must be text");
  }
  return found->get<std::string>();
}

// No conversion is tried: 1 or "true" is an error, and only a JSON boolean passes.
Result<bool> bool_arg(const CommandCall& call, std::string_view name) {
  const auto found = call.args.find(name);
  if (found == call.args.end() || !found->is_boolean()) {
    return make_error(call.command + ": the argument " + std::string(name) +
                      " must be true or false");
  }
  return found->get<bool>();
}

}  // namespace niral::platform
