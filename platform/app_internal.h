// The inside of App, shared by the files of the platform layer only.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/gobject_ptr.h"
#include "platform/window.h"
#include "platform/worker_pool.h"

namespace niral::platform {

// Hands channel messages from any thread to the main loop while the App
// lives; afterwards they are dropped.
class ChannelSink {
 public:
  explicit ChannelSink(App& app) : app_(&app) {}
  void deliver(const std::string& label, const std::string& page, long long id,
               const nlohmann::json& payload);
  void detach();

 private:
  std::mutex mutex_;
  App* app_;
};

// The answer to one page call; replies exactly once, on the main thread.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ~PendingReply();
  PendingReply(PendingReply&& other) noexcept;
  PendingReply& operator=(PendingReply&&) = delete;
  PendingReply(const PendingReply&) = delete;

  void resolve(const nlohmann::json& value);
  void reject(const Error& error);
  void reject(const std::string& message) { reject(Error{message}); }

 private:
  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
};

struct App::Impl {
  App* app = nullptr;
  ApplicationContext context;
  std::vector<std::unique_ptr<Plugin>> plugins;
  std::map<std::string, Command, std::less<>> commands;
  Builder::SetupHook setup;
  std::string plugin_page_scripts;
  std::vector<std::string> arguments;  // of this process, for a restart
  std::filesystem::path data_dir;
  std::filesystem::path resource_dir;
  std::filesystem::path executable;
  // Judged once: every window's page is told the same.
  bool software_gl = false;
  // The window a WebDriver client may drive; empty: none.
  std::string automated_window;

  GObjectPtr<WebKitWebContext> web_context;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows;
  GMainLoop* loop = nullptr;
  RunEventHandler on_event;
  int exit_code = 0;
  bool restart_requested = false;

  std::shared_ptr<ChannelSink> channels;
  // Posted tasks run only while this lives.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
  // Declared last: destroyed (joined) first, while everything above lives.
  std::unique_ptr<WorkerPool> workers;

  ~Impl();

  // Whether `from` may make a call of `command`, judged by the frame that
  // sent it (`top`: the window's top-level document; `address`: the frame's).
  Result<void> admit(const Window& from, std::string_view command, bool top,
                     std::string_view address) const;
  void dispatch(Window& from, const std::string& message_json, PendingReply reply);
  void on_window_destroyed(const std::string& label);
  void quit(int code);
  void ready();
  // The display is gone: runs the Exit callback; the windows cannot be torn down.
  void lose_display();
};

// Creates a window and its webview; defined in window.cc.
Result<std::unique_ptr<Window>> make_window(App::Impl& app, const WindowConfig& config);

// The window's web view; defined in window.cc.
WebKitWebView* web_view_of(Window& window);

// Registers the asset scheme on a web context; defined in asset_scheme.cc.
void register_asset_scheme(WebKitWebContext* context, const AssetStore& store);

// The framework's own command groups; defined in core_commands.cc.
std::vector<std::unique_ptr<Plugin>> core_plugins();

}  // namespace niral::platform
