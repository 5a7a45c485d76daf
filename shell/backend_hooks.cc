/*
 * Connects the backend supervisor to the application's lifecycle. start_backend builds a
 * BackendProcess tied to the record file in the app data folder, launches through
 * launch_recorded_backend with this app's search and the current environment, hands the outcome to
 * that state and registers it with the app. restart_backend repeats the launch into the state
 * already registered, while stop_backend and the exit callback reach it only through try_state, so
 * they do nothing before start_backend has run.
 */
#include "shell/backend_hooks.h"

#include <cstdio>
#include <cstdlib>

#include "shell/backend_process.h"
#include "shell/backend_record.h"

namespace niral::shell {
namespace {

// An empty path becomes nothing, so plan_backend treats that folder as absent instead of joining
// relative parts onto it.
std::optional<std::filesystem::path> unless_empty(std::filesystem::path folder) {
  if (folder.empty()) return std::nullopt;
  return folder;
}

// The supervisor's records go to standard error, one line each.
void log_to_standard_error(const LogRecord& record) {
  std::fprintf(stderr, "niral: %s\n", record.message.c_str());
  std::fflush(stderr);
}

// The notice is set only when the launch reports that its note went unwritten, and before the
// child is adopted; nothing here ever clears it.
void hold(BackendProcess& state, RecordedBackend launched) {
  if (launched.note_unwritten) state.set_notice(kUnwrittenNoteNotice);
  state.adopt(std::move(launched.child));
}

}  // namespace

BackendSearch backend_search(const platform::App& app) {
  return BackendSearch{
      .resource_dir = unless_empty(app.resource_dir()),
      .app_data_dir = unless_empty(app.app_data_dir()),
      .server_dir_override = server_dir_override_from(std::getenv("CALVORNA_SERVER_DIR")),
#ifdef NIRAL_SHELL_SOURCE_DIR
      .source_dir = std::filesystem::path(NIRAL_SHELL_SOURCE_DIR),
#else
      .source_dir = std::nullopt,
#endif
  };
}

platform::Result<void> start_backend(platform::App& app) {
  const std::filesystem::path record = app.app_data_dir() / kBackendRecordName;
  auto state = std::make_shared<BackendProcess>(std::nullopt, record);
  hold(*state, launch_recorded_backend(backend_search(app), current_environment(), record,
                                       log_to_standard_error));
  app.manage(std::move(state));
  return {};
}

void stop_backend(platform::App& app) {
  if (const auto state = app.try_state<BackendProcess>()) state->stop();
}

void restart_backend(platform::App& app) {
  const auto state = app.try_state<BackendProcess>();
  // Without a registered state nothing is launched, so a restart never creates the state itself.
  if (!state) return;
  const std::filesystem::path record = app.app_data_dir() / kBackendRecordName;
  hold(*state, launch_recorded_backend(backend_search(app), current_environment(), record,
                                       log_to_standard_error));
}

void stop_backend_on_exit(platform::App& app, platform::RunEvent event) {
  if (event == platform::RunEvent::Exit) stop_backend(app);
}

}  // namespace niral::shell
