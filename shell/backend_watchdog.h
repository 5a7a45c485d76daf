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
//
// The helper is a process like any other and may be killed itself. The shell
// watches it from its main loop (a child watch): when it ends without having
// been dismissed, one line is logged and a new helper takes its place, so a
// later end of the shell is still seen.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>

#include "shell/log_record.h"
#include "shell/process_group.h"

namespace niral::shell {

class BackendWatchdog {
 public:
  // Forks the helper for `set` (its group, marker and the leader's start
  // time) and watches it on the default main context, where `log` hears of
  // a helper that ended and was replaced. Nothing when the helper cannot be
  // started; the next start of the shell still ends what is left then.
  static std::optional<BackendWatchdog> start(const ProcessSet& set,
                                              const LogSink& log = discard_log());

  BackendWatchdog(BackendWatchdog&& other) noexcept = default;
  BackendWatchdog& operator=(BackendWatchdog&& other) noexcept;
  BackendWatchdog(const BackendWatchdog&) = delete;
  BackendWatchdog& operator=(const BackendWatchdog&) = delete;
  ~BackendWatchdog() { dismiss(); }

  // The backend has been stopped: the helper leaves at once and is reaped,
  // and none replaces it. Any thread.
  void dismiss();

  // The helper's pid (it changes when a helper is replaced); -1 once dismissed.
  pid_t pid() const;

 private:
  struct State;
  explicit BackendWatchdog(std::shared_ptr<State> state) : state_(std::move(state)) {}
  // Shared with the main loop's watch, which may still run while this is
  // dismissed on another thread.
  std::shared_ptr<State> state_;
};

}  // namespace niral::shell
