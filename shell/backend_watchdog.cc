#include "shell/backend_watchdog.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "shell/backend_launch.h"
#include "shell/backend_record.h"
#include "shell/unique_fd.h"

namespace niral::shell {
namespace {

// Everything below runs in the forked helper, a copy of a process with many
// threads: only system calls and code that allocates nothing.

constexpr long kPollNanoseconds = 50'000'000;
constexpr char kDismissed = 'x';

struct Watch {
  pid_t group = 0;
  std::string_view marker;
  uint64_t started_since = 0;
};

// "/proc/<pid>/<file>" into `out`, without formatting functions.
void proc_path(char (&out)[64], pid_t pid, const char* file) {
  char digits[16];
  int count = 0;
  for (auto value = static_cast<unsigned>(pid); value > 0 || count == 0; value /= 10) {
    digits[count++] = static_cast<char>('0' + value % 10);
  }
  int at = 0;
  for (const char c : std::string_view("/proc/")) out[at++] = c;
  while (count > 0) out[at++] = digits[--count];
  out[at++] = '/';
  for (const char* c = file; *c != '\0' && at < 63; ++c) out[at++] = *c;
  out[at] = '\0';
}

// Whether one NUL-separated entry of the process's environment is `marker`.
bool environment_holds_marker(pid_t pid, std::string_view marker) {
  char path[64];
  proc_path(path, pid, "environ");
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  static char chunk[4096];
  std::size_t matched = 0;
  bool matching = true;
  bool found = false;
  for (ssize_t got; !found && (got = ::read(file, chunk, sizeof chunk)) > 0;) {
    for (ssize_t i = 0; i < got && !found; ++i) {
      if (chunk[i] == '\0') {
        found = matching && matched == marker.size();
        matched = 0;
        matching = true;
      } else if (matching && matched < marker.size() && chunk[i] == marker[matched]) {
        ++matched;
      } else {
        matching = false;
      }
    }
  }
  ::close(file);
  return found;
}

// Whether threads besides the main one are listed for `pid`: a process whose
// main thread has exited reads as a zombie while they run on (see
// process_group.h).
bool has_other_threads(pid_t pid) {
  char path[64];
  proc_path(path, pid, "task");
  const int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  alignas(dirent64) static char entries[4096];
  int threads = 0;
  for (long got;
       threads < 2 && (got = ::syscall(SYS_getdents64, folder, entries, sizeof entries)) > 0;) {
    for (long offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + offset);
      offset += entry->d_reclen;
      if (entry->d_name[0] != '.') ++threads;
    }
  }
  ::close(folder);
  return threads > 1;
}

bool is_member(pid_t pid, const Watch& watch) {
  char path[64];
  proc_path(path, pid, "stat");
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  static char text[1024];
  const ssize_t got = ::read(file, text, sizeof text);
  ::close(file);
  if (got <= 0) return false;
  const std::string_view stat_text(text, static_cast<std::size_t>(got));
  const auto stat = parse_process_stat(stat_text);
  if (!stat || stat->state == 'X' || (stat->state == 'Z' && !has_other_threads(pid))) return false;
  if (parse_start_time(stat_text).value_or(0) < watch.started_since) return false;
  return (watch.group > 0 && stat->group == watch.group) ||
         environment_holds_marker(pid, watch.marker);
}

// Sends `signal` (0: none) to each live member; how many there were.
int signal_members(const Watch& watch, int signal) {
  const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) return 0;
  const pid_t self = ::getpid();
  alignas(dirent64) static char entries[16384];
  int members = 0;
  for (long got; (got = ::syscall(SYS_getdents64, proc, entries, sizeof entries)) > 0;) {
    for (long offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + offset);
      offset += entry->d_reclen;
      pid_t pid = 0;
      const char* c = entry->d_name;
      for (; *c >= '0' && *c <= '9' && pid < kHighestProcessId; ++c) pid = pid * 10 + (*c - '0');
      if (*c != '\0' || pid <= 1 || pid == self || !is_member(pid, watch)) continue;
      ++members;
      if (signal != 0) ::kill(pid, signal);
    }
  }
  ::close(proc);
  return members;
}

void pause_for_poll() {
  const timespec pause{.tv_sec = 0, .tv_nsec = kPollNanoseconds};
  ::nanosleep(&pause, nullptr);
}

bool wait_for_no_member(const Watch& watch, long limit_ms) {
  for (long waited = 0; waited < limit_ms; waited += kPollNanoseconds / 1'000'000) {
    if (signal_members(watch, 0) == 0) return true;
    pause_for_poll();
  }
  return signal_members(watch, 0) == 0;
}

[[noreturn]] void watch_shell(int helper_end, const Watch& watch) {
  // Out of the shell's session: a terminal's Ctrl+C or hang-up is the
  // shell's to handle, and the helper must outlive it.
  ::setsid();
  ::prctl(PR_SET_NAME, "niral-vigia");
  if (helper_end > 0) ::syscall(SYS_close_range, 0U, static_cast<unsigned>(helper_end - 1), 0U);
  ::syscall(SYS_close_range, static_cast<unsigned>(helper_end + 1), ~0U, 0U);
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  for (const int signal : {SIGINT, SIGHUP, SIGPIPE}) ::sigaction(signal, &action, nullptr);
  action.sa_handler = SIG_DFL;
  ::sigaction(SIGTERM, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  char said = 0;
  ssize_t got;
  do {
    got = ::read(helper_end, &said, 1);
  } while (got < 0 && errno == EINTR);
  if (got == 1 && said == kDismissed) ::_exit(0);

  // The shell is gone and left its backend running.
  signal_members(watch, SIGTERM);
  if (!wait_for_no_member(watch, kBackendStopGrace.count())) {
    signal_members(watch, SIGKILL);
    wait_for_no_member(watch, kBackendKillLimit.count());
  }
  ::_exit(0);
}

struct Helper {
  pid_t pid = -1;
  UniqueFd shell_end;  // the only writing end of the pipe the helper waits on
};

std::optional<Helper> fork_helper(const ProcessSet& set) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  UniqueFd helper_end(ends[0]);
  UniqueFd shell_end(ends[1]);
  const Watch watch{.group = set.group, .marker = set.marker, .started_since = set.started_since};
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) watch_shell(helper_end.get(), watch);
  return Helper{pid, std::move(shell_end)};
}

// Leaves the helper: it exits at once on the byte, and is reaped here.
void dismiss_helper(Helper& helper) {
  const char dismissed = kDismissed;
  (void)!::write(helper.shell_end.get(), &dismissed, 1);
  helper.shell_end.reset();
  // ECHILD: the main loop's watch reaped it just before it was removed.
  while (::waitpid(helper.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  helper.pid = -1;
}

}  // namespace

struct BackendWatchdog::State {
  std::mutex mutex;
  const ProcessSet set;
  const LogSink log;
  Helper helper;
  guint watch = 0;  // the main loop's child watch on the helper
  bool dismissed = false;

  State(ProcessSet watched, LogSink sink) : set(std::move(watched)), log(std::move(sink)) {}

  // With the mutex held: starts watching the current helper.
  static void watch_helper(const std::shared_ptr<State>& state) {
    state->watch = g_child_watch_add_full(
        G_PRIORITY_DEFAULT, state->helper.pid, &State::on_helper_ended,
        new std::shared_ptr<State>(state),
        [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
  }

  static void on_helper_ended(GPid pid, gint, gpointer data) {
    const auto& state = *static_cast<std::shared_ptr<State>*>(data);
    std::lock_guard lock(state->mutex);
    // The watch fires once, and the main loop has reaped the helper.
    state->watch = 0;
    if (state->dismissed || state->helper.pid != pid) return;
    state->helper = Helper{};
    auto replacement = fork_helper(state->set);
    if (!replacement) {
      state->log(LogRecord{LogLevel::kError, kLogTarget,
                           "el vigía del backend (niral-vigia, proceso " + std::to_string(pid) +
                               ") terminó y no pude arrancar otro: si NIRAL se cierra de golpe, "
                               "el backend seguirá en marcha hasta el próximo arranque"});
      return;
    }
    state->helper = std::move(*replacement);
    watch_helper(state);
    state->log(LogRecord{LogLevel::kWarning, kLogTarget,
                         "el vigía del backend (niral-vigia, proceso " + std::to_string(pid) +
                             ") terminó; arranco otro (proceso " +
                             std::to_string(state->helper.pid) + ")"});
  }
};

std::optional<BackendWatchdog> BackendWatchdog::start(const ProcessSet& set, const LogSink& log) {
  auto helper = fork_helper(set);
  if (!helper) return std::nullopt;
  auto state = std::make_shared<State>(set, log);
  std::lock_guard lock(state->mutex);
  state->helper = std::move(*helper);
  State::watch_helper(state);
  return BackendWatchdog(state);
}

BackendWatchdog& BackendWatchdog::operator=(BackendWatchdog&& other) noexcept {
  if (this != &other) {
    dismiss();
    state_ = std::move(other.state_);
  }
  return *this;
}

void BackendWatchdog::dismiss() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->dismissed = true;
    // The watch goes first: it must not reap the helper, nor replace it.
    if (state_->watch != 0) {
      g_source_remove(state_->watch);
      state_->watch = 0;
    }
    if (state_->helper.pid > 0) dismiss_helper(state_->helper);
  }
  state_.reset();
}

pid_t BackendWatchdog::pid() const {
  if (!state_) return -1;
  std::lock_guard lock(state_->mutex);
  return state_->helper.pid;
}

}  // namespace niral::shell
