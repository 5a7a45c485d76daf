// Ends the backend's processes when the shell dies without stopping them (a
// crash, SIGKILL), within a few seconds rather than at the next start.
//
// A small helper process, forked from the shell, waits on a pipe whose only
// writing end the shell holds. When the shell ends, however it ends, the
// kernel closes that end and the helper ends the backend's set as a stop
// does: SIGTERM to each member, the grace, then SIGKILL. A shell that stopped
// its backend itself dismisses the helper first, and it leaves doing nothing.
//
// Why not the leader's parent-death signal alone: it reaches the leader only,
// which ends on it without passing it on, and the agent sessions the backend
// starts are its children, not the shell's; some of them leave the group for
// a session of their own. The helper finds them all, by group and by marker.
#pragma once

#include <sys/types.h>

#include <optional>
#include <utility>

#include "shell/process_group.h"
#include "shell/unique_fd.h"

namespace niral::shell {

class BackendWatchdog {
 public:
  // Forks the helper for `set` (its group, marker and the leader's start
  // time). Nothing when the helper cannot be started; the next start of the
  // shell still ends what is left then.
  static std::optional<BackendWatchdog> start(const ProcessSet& set);

  BackendWatchdog(BackendWatchdog&& other) noexcept
      : pid_(std::exchange(other.pid_, -1)), shell_end_(std::move(other.shell_end_)) {}
  BackendWatchdog& operator=(BackendWatchdog&& other) noexcept;
  BackendWatchdog(const BackendWatchdog&) = delete;
  BackendWatchdog& operator=(const BackendWatchdog&) = delete;
  ~BackendWatchdog() { dismiss(); }

  // The backend has been stopped: the helper leaves at once and is reaped.
  void dismiss();

  pid_t pid() const { return pid_; }

 private:
  BackendWatchdog(pid_t pid, UniqueFd shell_end) : pid_(pid), shell_end_(std::move(shell_end)) {}
  pid_t pid_ = -1;
  UniqueFd shell_end_;
};

}  // namespace niral::shell
