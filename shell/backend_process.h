// The backend supervisor: starts the local backend once the event loop is
// ready and stops it when the application exits (or before an update).
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/backend_child.h"
#include "shell/backend_launch.h"
#include "shell/log_record.h"

namespace niral::shell {

// The shell's one piece of shared state: the backend child, or nothing when
// no backend was started. Written once at start-up, emptied by the stop, which
// may run on the main thread at exit or on the updater's worker thread.
class BackendProcess {
 public:
  explicit BackendProcess(std::optional<BackendChild> child) : child_(std::move(child)) {}
  BackendProcess(const BackendProcess&) = delete;
  BackendProcess& operator=(const BackendProcess&) = delete;

  bool holds_child() const;

  // Takes the child out and terminates it; whichever stop comes first does the
  // work, a later one finds nothing.
  void stop();

 private:
  mutable std::mutex mutex_;
  std::optional<BackendChild> child_;
};

// Probes the backend port, finds the backend and starts it. `environment` is
// the shell's own environment ("NAME=value" entries). Failures are reported
// through `log` and give nothing: the shell always runs on.
std::optional<BackendChild> launch_backend(const BackendSearch& search,
                                           const std::vector<std::string>& environment,
                                           const LogSink& log = discard_log());

// The current process's environment as "NAME=value" entries.
std::vector<std::string> current_environment();

}  // namespace niral::shell
