#include "shell/run.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "config/embedded_assets.h"
#include "platform/plugins/autostart_plugin.h"
#include "platform/plugins/global_shortcut_plugin.h"
#include "platform/plugins/notification_plugin.h"
#include "platform/plugins/process_plugin.h"
#include "platform/plugins/updater_plugin.h"
#include "shell/backend_hooks.h"
#include "shell/exit_signals.h"

namespace niral::shell {
namespace {

platform::ApplicationContext build_context(const ContextThreadBody& body) {
  ContextThreadOutcome outcome =
      build_on_context_thread(config::EmbeddedAssets::from_build(), body);
  if (const auto* failure = std::get_if<ContextThreadNotCreated>(&outcome)) {
    stop_fatally("unable to create thread with 8MiB stack: " + failure->system_error);
  }
  if (const auto* failure = std::get_if<ContextThreadFailed>(&outcome)) {
    stop_fatally("creating the generated application context failed with a fatal error: " +
                 failure->report);
  }
  return std::move(std::get<platform::ApplicationContext>(outcome));
}

platform::Builder builder_with_plugins() {
  plugins::UpdaterOptions updater;
  // Before an update is installed the backend goes, as it does at exit.
  updater.before_exit = [](platform::App& app) { stop_backend(app); };
  platform::Builder builder;
  builder.plugin(std::make_unique<plugins::ProcessPlugin>())
      .plugin(std::make_unique<plugins::UpdaterPlugin>(std::move(updater)))
      .plugin(std::make_unique<plugins::GlobalShortcutPlugin>())
      .plugin(std::make_unique<plugins::AutostartPlugin>())
      .plugin(std::make_unique<plugins::NotificationPlugin>())
      .setup(start_backend);
  return builder;
}

}  // namespace

void stop_fatally(std::string_view message) {
  std::fprintf(stderr, "niral: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::_Exit(kFatalExitCode);
}

void run() { run_with(StartupHooks{}); }

void run_with(StartupHooks hooks) {
  platform::Builder builder = builder_with_plugins();
  platform::ApplicationContext context = build_context(hooks.context_thread_body);
  if (hooks.extend) hooks.extend(builder, context);

  auto built = builder.build(std::move(context));
  if (!built) stop_fatally("no se pudo construir la aplicación: " + built.error().message);
  platform::App& app = **built;

  // SIGTERM, SIGINT and SIGHUP end the loop the normal way, so the backend
  // is stopped on Exit like after closing the window.
  ExitSignalWatch exit_signals([&app](int) { app.exit(0); });
  app.run([observe = std::move(hooks.observe)](platform::App& running, platform::RunEvent event) {
    stop_backend_on_exit(running, event);
    if (observe) observe(running, event);
  });
}

}  // namespace niral::shell
