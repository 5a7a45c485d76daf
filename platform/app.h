// The application: what the builder makes from the application context and
// the plugins, and what the setup hook, the run-event callback and the
// plugins get to work with.
//
//   auto built = platform::Builder()
//                    .plugin(std::make_unique<ProcessPlugin>())   // in order
//                    .setup(start_backend)          // once, when the loop is ready
//                    .build(std::move(context));    // Result<std::unique_ptr<App>>
//   built.value()->run(stop_backend_on_exit);       // never returns
//
// Ready: every configured window with `create` set is created (its page
// starts loading), the asset store's setup runs, then the setup hook, then
// the callback gets RunEvent::Ready. The loop ends when the last window is
// closed or on `exit`/`restart`; the callback then gets RunEvent::Exit, the
// windows are torn down, and the process exits with the loop's code (or,
// after `restart`, starts its own executable again with the same arguments
// and exits with 0).
//
// Members are main-thread only unless marked "any thread".
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/context.h"
#include "platform/plugin.h"
#include "platform/result.h"

namespace niral::platform {

class Window;

enum class RunEvent { Ready, Exit };

class App {
 public:
  using RunEventHandler = std::function<void(App&, RunEvent)>;

  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the event loop; exits the process with the loop's exit code.
  [[noreturn]] void run(RunEventHandler on_event);
  // Runs the event loop and returns its exit code instead of exiting (tests).
  int run_until_exit(RunEventHandler on_event);

  // Any thread.
  const ApplicationContext& context() const;
  // $XDG_DATA_HOME (else ~/.local/share) joined with the identifier; any thread.
  std::filesystem::path app_data_dir() const;
  // The folder that holds the executable; any thread.
  std::filesystem::path resource_dir() const;
  // The executable's path as it was when the process started (an update may
  // have put a new program there since); any thread.
  std::filesystem::path executable() const;

  // Shared state, one value per type. `manage` keeps the first value of a
  // type and returns false for later ones. Any thread.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(state_mutex_);
    return state_.emplace(std::type_index(typeid(T)), std::move(value)).second;
  }
  template <class T>
  std::shared_ptr<T> try_state() const {
    std::lock_guard lock(state_mutex_);
    const auto found = state_.find(std::type_index(typeid(T)));
    return found == state_.end() ? nullptr : std::static_pointer_cast<T>(found->second);
  }

  // Windows. `create_window` refuses a label that is already in use.
  Result<Window*> create_window(const WindowConfig& config);
  Window* window(std::string_view label);
  std::vector<std::string> window_labels() const;  // in label order

  // Any thread: shell-to-page events for `niralShell.listen(event, fn)`.
  void emit(const std::string& event, const nlohmann::json& payload);
  void emit_to(const std::string& label, const std::string& event, const nlohmann::json& payload);
  // Any thread: runs `task` on the main loop.
  void post(std::function<void()> task);
  // Any thread: ends the event loop with `code`.
  void exit(int code);
  // Any thread: ends the event loop; after Exit the program starts again.
  void restart();

  struct Impl;

 private:
  friend class Builder;
  friend struct CommandCall;
  std::shared_ptr<ChannelSink> channel_sink() const;

  explicit App(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
  mutable std::mutex state_mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> state_;
};

class Builder {
 public:
  using SetupHook = std::function<Result<void>(App&)>;

  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;

  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& setup(SetupHook hook);
  // Lets a WebDriver client drive the page of the window labelled
  // `window_label` (tests only: see automation.h).
  Builder& allow_automation_of(std::string window_label);
  // Starts GTK (needs a display), registers the command groups and
  // initialises the plugins in order.
  Result<std::unique_ptr<App>> build(ApplicationContext context);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupHook setup_;
  std::string automated_window_;
};

}  // namespace niral::platform
