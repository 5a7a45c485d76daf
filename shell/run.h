// Application start-up: assembles the shell with its plugins, has the
// configuration built, builds the application and runs the event loop.
#pragma once

#include <functional>
#include <string_view>

#include "platform/app.h"
#include "platform/plugins/updater_plugin.h"
#include "shell/context_thread.h"

namespace niral::shell {

// The program. Registers the plugins (process control, updater, global
// shortcut, start at login, notifications, in that order, then the backend
// status the page asks before it falls back to its simulator), installs the
// backend's setup hook, builds the configuration on its own thread, builds the
// application and runs the event loop until the process ends. Reads no
// argument; a restart passes the process's own arguments on unchanged.
[[noreturn]] void run();

// What a test build of the entry may change; the program itself uses none.
struct StartupHooks {
  // Reads one argument: `--automation` lets a WebDriver client drive the
  // main window's page (the page's tests in the real window).
  bool automation_switch = false;
  // The body of the configuration thread.
  ContextThreadBody context_thread_body = context_thread_main;
  // Runs after the five plugins are registered and the context is built,
  // before the application is built (test plugins and their grants).
  std::function<void(platform::Builder&, platform::ApplicationContext&)> extend;
  // Sees every run event after the shell has handled it.
  platform::App::RunEventHandler observe;
  // Changes the updater's options before the updater is made (another
  // endpoint and authority for a local test server).
  std::function<void(plugins::UpdaterOptions&)> adjust_updater;
};

[[noreturn]] void run_with(StartupHooks hooks);

// Exit code of every fatal stop.
inline constexpr int kFatalExitCode = 101;

// Writes one line to standard error and ends the process with kFatalExitCode.
[[noreturn]] void stop_fatally(std::string_view message);

}  // namespace niral::shell
