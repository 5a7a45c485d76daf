// The running backend: a child process that leads a process group of its own
// and carries a marker in its environment that its descendants inherit, so
// stopping it also ends the agent sessions it started, even those that made
// a session of their own.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "shell/backend_launch.h"
#include "shell/backend_watchdog.h"
#include "shell/log_record.h"

namespace niral::shell {

class BackendChild {
 public:
  // Starts `launch.program` with the single argument `launch.script` in
  // `launch.cwd`, with `environment` as its whole environment. Standard input
  // reads the null device; standard output and error both go to a freshly
  // truncated "server.log" in `launch.data_dir`, or to the null device when
  // that file cannot be opened. The child inherits no other descriptor, and the
  // kernel asks it to end (SIGTERM) if this process dies without stopping it;
  // a watchdog then ends the rest of its set (see backend_watchdog.h).
  // Spawn from a long-lived thread: that signal follows the spawning thread.
  // `marker` ("NAME=value") must be one of the entries of `environment`.
  // `log` hears of a watchdog that had to be replaced.
  static platform::Result<BackendChild> start(const BackendLaunch& launch,
                                              const std::vector<std::string>& environment,
                                              std::string marker,
                                              const LogSink& log = discard_log());

  BackendChild(BackendChild&& other) noexcept;
  BackendChild& operator=(BackendChild&& other) noexcept;
  BackendChild(const BackendChild&) = delete;
  BackendChild& operator=(const BackendChild&) = delete;
  ~BackendChild();

  pid_t pid() const { return pid_; }
  const std::string& marker() const { return marker_; }

  // False once the backend process itself has exited (it is not reaped here).
  bool is_running() const;

  // Asks the group and every marked process to end (SIGTERM), gives them
  // kBackendStopGrace to finish their writes, then kills what is left, reaps
  // the leader and waits (at most kBackendKillLimit) until none is alive. A
  // child that has already exited counts as terminated. Safe to call more
  // than once.
  void terminate();

 private:
  BackendChild(pid_t pid, std::string marker, std::optional<BackendWatchdog> watchdog)
      : pid_(pid), marker_(std::move(marker)), watchdog_(std::move(watchdog)) {}
  pid_t pid_ = -1;
  std::string marker_;
  std::optional<BackendWatchdog> watchdog_;
};

}  // namespace niral::shell
