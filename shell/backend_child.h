// The running backend: a child process that leads a process group of its own,
// so stopping it also ends the agent sessions it started.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/result.h"
#include "shell/backend_launch.h"

namespace niral::shell {

class BackendChild {
 public:
  // Starts `launch.program` with the single argument `launch.script` in
  // `launch.cwd`, with `environment` as its whole environment. Standard input
  // reads the null device; standard output and error both go to a freshly
  // truncated "server.log" in `launch.data_dir`, or to the null device when
  // that file cannot be opened. The child inherits no other descriptor, and the
  // kernel kills it if this process dies without stopping it. Spawn from a
  // long-lived thread: that death signal follows the spawning thread.
  static platform::Result<BackendChild> start(const BackendLaunch& launch,
                                              const std::vector<std::string>& environment);

  BackendChild(BackendChild&& other) noexcept;
  BackendChild& operator=(BackendChild&& other) noexcept;
  BackendChild(const BackendChild&) = delete;
  BackendChild& operator=(const BackendChild&) = delete;
  ~BackendChild();

  pid_t pid() const { return pid_; }

  // Kills the whole process group at once (the Linux form of "terminate with
  // exit code 1"), reaps the group leader and waits (at most 2 s) until no
  // member of the group is alive. A child that has already exited counts as
  // terminated. Safe to call more than once.
  void terminate();

 private:
  explicit BackendChild(pid_t pid) : pid_(pid) {}
  pid_t pid_ = -1;
};

}  // namespace niral::shell
