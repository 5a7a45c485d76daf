// The framework's own command groups that the page uses: windows, webviews
// and the application's identity. Every other command of these groups that
// the permission sets allow has no implementation here and is answered
// with an error naming it.
#include "platform/app_internal.h"
#include "platform/page_address.h"
#include "platform/window_options.h"

namespace niral::platform {
namespace {

using nlohmann::json;

// Finds the window named by the string argument label. A missing or mistyped label returns
// string_arg's own error; an unknown label returns an error that starts with the call's command.
Result<Window*> target_window(const CommandCall& call) {
  auto label = string_arg(call, "label");
  if (!label) return label.error();
  Window* window = call.app.window(*label);
  if (window == nullptr) return make_error(call.command + ": no window is labelled " + *label);
  return window;
}

// A command on the window named by the `label` argument.
Command window_command(std::string name,
                       std::function<CommandResult(Window&, const CommandCall&)> act) {
  // The window is looked up anew on every call, and act runs only once it is found. Every command
  // built this way is marked to run on the main thread.
  return {std::move(name), CommandThread::Main, [act = std::move(act)](const CommandCall& call) {
            auto window = target_window(call);
            if (!window) return CommandResult(window.error());
            return act(**window, call);
          }};
}

// Window commands for the page. get_all_windows takes no argument; every other command takes label
// and goes through window_command. Actions answer JSON null, and queries answer the window's
// current value.
class WindowCommands final : public Plugin {
 public:
  std::string name() const override { return "window"; }
  std::vector<Command> commands() override {
    return {
        {"get_all_windows", CommandThread::Main,
         [](const CommandCall& call) -> CommandResult { return json(call.app.window_labels()); }},
        window_command("show",
                       [](Window& w, const CommandCall&) -> CommandResult {
                         w.show();
                         return json(nullptr);
                       }),
        window_command("unminimize",
                       [](Window& w, const CommandCall&) -> CommandResult {
                         w.unminimize();
                         return json(nullptr);
                       }),
        window_command("set_focus",
                       [](Window& w, const CommandCall&) -> CommandResult {
                         w.set_focus();
                         return json(nullptr);
                       }),
        window_command("set_always_on_top",
                       [](Window& w, const CommandCall& call) -> CommandResult {
                         // value must be a boolean argument. If bool_arg fails, its error is
                         // returned and the window is left as it was.
                         auto value = bool_arg(call, "value");
                         if (!value) return value.error();
                         w.set_always_on_top(*value);
                         return json(nullptr);
                       }),
        window_command(
            "title",
            [](Window& w, const CommandCall&) -> CommandResult { return json(w.title()); }),
        window_command(
            "is_visible",
            [](Window& w, const CommandCall&) -> CommandResult { return json(w.is_visible()); }),
        window_command(
            "is_minimized",
            [](Window& w, const CommandCall&) -> CommandResult { return json(w.is_minimized()); }),
        window_command(
            "is_focused",
            [](Window& w, const CommandCall&) -> CommandResult { return json(w.is_focused()); }),
        window_command("is_always_on_top",
                       [](Window& w, const CommandCall&) -> CommandResult {
                         return json(w.is_always_on_top());
                       }),
    };
  }
};

// Commands that make windows at run time and list them. get_all_webviews answers with the same
// window labels as get_all_windows.
class WebviewCommands final : public Plugin {
 public:
  std::string name() const override { return "webview"; }
  std::vector<Command> commands() override {
    return {
        {"create_webview_window", CommandThread::Main,
         [](const CommandCall& call) -> CommandResult {
           // Here options is only checked for presence. Its contents are read by
           // window_config_from_options, and any message from it gets the command as a prefix.
           const auto options = call.args.find("options");
           if (options == call.args.end()) {
             return make_error(call.command + ": the argument options is required");
           }
           auto config = window_config_from_options(*options);
           if (!config) return make_error(call.command + ": " + config.error().message);
           // A window made at run time shows the application's own pages only.
           if (!is_local_page(page_address(config->url))) {
             return make_error(call.command +
                               ": a window may only show the application's pages, not " +
                               config->url);
           }
           // A label is a window's identity for the permission check:
           // taking one that is in use would hand its rights to a new page.
           auto created = call.app.create_window(*config);
           // create_window's error also gets the command prefix; on success the answer is JSON
           // null.
           if (!created) return make_error(call.command + ": " + created.error().message);
           return json(nullptr);
         }},
        {"get_all_webviews", CommandThread::Main,
         [](const CommandCall& call) -> CommandResult { return json(call.app.window_labels()); }},
    };
  }
};

// Identity queries answered from the application configuration. version is the configured version
// text, not package_info's parsed version, and name is the product name.
class AppCommands final : public Plugin {
 public:
  std::string name() const override { return "app"; }
  std::vector<Command> commands() override {
    return {
        {"version", CommandThread::Main,
         [](const CommandCall& call) -> CommandResult {
           return json(call.app.context().config.version);
         }},
        {"name", CommandThread::Main,
         [](const CommandCall& call) -> CommandResult {
           return json(call.app.context().config.product_name);
         }},
        {"identifier", CommandThread::Main,
         [](const CommandCall& call) -> CommandResult {
           return json(call.app.context().config.identifier);
         }},
    };
  }
};

}  // namespace

// Builds a new set of the three core command groups on each call, in the order window, webview,
// app, and hands ownership to the caller.
std::vector<std::unique_ptr<Plugin>> core_plugins() {
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(std::make_unique<WindowCommands>());
  plugins.push_back(std::make_unique<WebviewCommands>());
  plugins.push_back(std::make_unique<AppCommands>());
  return plugins;
}

}  // namespace niral::platform
