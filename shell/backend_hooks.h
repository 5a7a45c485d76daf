// The backend supervisor as the application installs it: the setup hook that
// starts the backend when the event loop is ready, the run-event callback that
// stops it at exit, and the stop itself for the updater's pre-exit step.
#pragma once

#include "platform/app.h"
#include "platform/result.h"
#include "shell/backend_launch.h"
#include "shell/log_record.h"

namespace niral::shell {

// Where this application looks for its backend.
BackendSearch backend_search(const platform::App& app);

// The setup hook. Registers BackendProcess holding the child or nothing;
// never fails, so the shell always runs on.
platform::Result<void> start_backend(platform::App& app);

// Takes the child out of BackendProcess and kills it; nothing when no
// backend was registered or it was already stopped. Any thread.
void stop_backend(platform::App& app);

// Starts the backend again after a stop (an update whose new version did not
// start); nothing when no BackendProcess was registered. Any thread.
void restart_backend(platform::App& app);

// The run-event callback: stops the backend on Exit and ignores the rest.
void stop_backend_on_exit(platform::App& app, platform::RunEvent event);

}  // namespace niral::shell
