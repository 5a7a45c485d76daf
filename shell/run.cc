#include "shell/run.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "config/embedded_assets.h"
#include "platform/app_paths.h"
#include "platform/plugins/autostart_plugin.h"
#include "platform/plugins/global_shortcut_plugin.h"
#include "platform/plugins/notification_plugin.h"
#include "platform/plugins/process_plugin.h"
#include "platform/plugins/updater_plugin.h"
#include "platform/window.h"
#include "shell/backend_hooks.h"
#include "shell/backend_status_plugin.h"
#include "shell/exit_signals.h"
#include "shell/single_instance.h"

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

platform::Builder builder_with_plugins(const StartupHooks& hooks) {
  plugins::UpdaterOptions updater;
  // Before an update is installed the backend goes, as it does at exit, and
  // the data folder is given up for the new version.
  updater.before_exit = [](platform::App& app) {
    stop_backend(app);
    if (const auto claim = app.try_state<InstanceClaim>()) claim->release();
  };
  // A new version that did not start leaves this one running as it was.
  updater.after_failed_start = [](platform::App& app) {
    if (const auto claim = app.try_state<InstanceClaim>()) claim->claim_again();
    restart_backend(app);
  };
  if (hooks.adjust_updater) hooks.adjust_updater(updater);
  platform::Builder builder;
  builder.plugin(std::make_unique<plugins::ProcessPlugin>())
      .plugin(std::make_unique<plugins::UpdaterPlugin>(std::move(updater)))
      .plugin(std::make_unique<plugins::GlobalShortcutPlugin>())
      .plugin(std::make_unique<plugins::AutostartPlugin>())
      .plugin(std::make_unique<plugins::NotificationPlugin>())
      .plugin(std::make_unique<BackendStatusPlugin>())
      .setup(start_backend);
  return builder;
}

// Says, on standard error and in a dialog when there is a display, that the
// program does not start because another instance holds its folder.
void say_other_instance_silent(const std::filesystem::path& data_dir) {
  std::fprintf(stderr, "niral: otra instancia usa %s y no responde\n", data_dir.c_str());
  std::fflush(stderr);
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* dialog = gtk_message_dialog_new(
      nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE,
      "NIRAL ya está abierto con la carpeta de datos %s, pero no responde.", data_dir.c_str());
  // The toolkit's own buttons speak the system's language; this one is ours.
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Cerrar", GTK_RESPONSE_CLOSE);
  gtk_window_set_title(GTK_WINDOW(dialog), "NIRAL");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// Claims the data folder for this process, or ends it when another process
// runs the program for the same folder (after that one has brought its
// window forward). An instance that is ending is waited for.
std::shared_ptr<InstanceClaim> claim_data_folder(const platform::ApplicationContext& context) {
  const auto data_dir = platform::application_data_dir(
      context.config.identifier, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (!data_dir) return nullptr;
  auto folder = InstanceClaim::claim_folder(std::getenv("XDG_RUNTIME_DIR"), *data_dir);
  std::optional<PrivateFolder> claim_folder;
  if (folder) {
    claim_folder = std::move(folder).value();
  } else {
    std::fprintf(stderr,
                 "niral: no puedo usar %s para saber si NIRAL ya está abierto (%s); arranco sin "
                 "comprobarlo\n",
                 (*data_dir / InstanceClaim::kClaimFolderInData).c_str(),
                 folder.error().message.c_str());
    std::fflush(stderr);
  }
  auto claim = std::make_shared<InstanceClaim>(*data_dir, std::move(claim_folder));
  switch (claim->outcome()) {
    case ClaimOutcome::kClaimed:
      return claim;
    case ClaimOutcome::kOtherAnswered:
      std::exit(0);
    case ClaimOutcome::kOtherSilent:
      say_other_instance_silent(*data_dir);
      std::exit(1);
  }
  return claim;
}

// The page's tests drive the main window through the engine's WebDriver when
// the program is started with this switch.
bool automation_switch_given() {
  const std::vector<std::string> arguments = platform::process_arguments();
  return arguments.size() > 1 &&
         std::find(arguments.begin() + 1, arguments.end(), "--automation") != arguments.end();
}

void bring_main_window_forward(platform::App& app) {
  platform::Window* main = app.window("main");
  if (main == nullptr) return;
  main->unminimize();
  main->show();
  main->set_focus();
}

}  // namespace

void stop_fatally(std::string_view message) {
  std::fprintf(stderr, "niral: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::_Exit(kFatalExitCode);
}

void run() { run_with(StartupHooks{}); }

void run_with(StartupHooks hooks) {
  platform::Builder builder = builder_with_plugins(hooks);
  platform::ApplicationContext context = build_context(hooks.context_thread_body);
  const std::shared_ptr<InstanceClaim> claim = claim_data_folder(context);
  if (hooks.extend) hooks.extend(builder, context);
  if (hooks.automation_switch && automation_switch_given()) builder.allow_automation_of("main");

  auto built = builder.build(std::move(context));
  if (!built) stop_fatally("no se pudo construir la aplicación: " + built.error().message);
  platform::App& app = **built;
  if (claim) {
    app.manage(claim);
    claim->serve([&app] { bring_main_window_forward(app); });
  }

  // SIGTERM, SIGINT and SIGHUP end the loop the normal way, so the backend
  // is stopped on Exit like after closing the window.
  ExitSignalWatch exit_signals([&app](int) { app.exit(0); });
  app.run([observe = std::move(hooks.observe)](platform::App& running, platform::RunEvent event) {
    // Ending: a later start waits for the folder instead of asking this one.
    if (event == platform::RunEvent::Exit) {
      if (const auto held = running.try_state<InstanceClaim>()) held->stop_answering();
    }
    stop_backend_on_exit(running, event);
    // Started by an update: the version that installed it may end now.
    if (event == platform::RunEvent::Ready) plugins::confirm_update_start();
    // A restart starts the program again right after Exit: the folder must be free by then.
    if (event == platform::RunEvent::Exit) {
      if (const auto held = running.try_state<InstanceClaim>()) held->release();
    }
    if (observe) observe(running, event);
  });
}

}  // namespace niral::shell
