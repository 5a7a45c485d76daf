#include "shell/backend_child.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

#include "shell/backend_record.h"
#include "shell/process_group.h"
#include "shell/unique_fd.h"

namespace niral::shell {
namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

std::string system_error_text(int error) { return std::generic_category().message(error); }

bool is_executable_file(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::string search_path_of(const std::vector<std::string>& environment) {
  for (const auto& entry : environment) {
    if (entry.starts_with("PATH=")) return entry.substr(5);
  }
  return kDefaultSearchPath;
}

// Where the child's three standard streams come from. The log file and its
// second handle are closed when this goes out of scope, right after the spawn.
struct ChildStreams {
  UniqueFd input;
  UniqueFd output;
  UniqueFd error;
};

platform::Result<ChildStreams> open_child_streams(const fs::path& data_dir) {
  std::error_code ignored;
  fs::create_directories(data_dir, ignored);

  UniqueFd null_device(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!null_device.valid()) return platform::make_error(system_error_text(errno));
  const auto null_copy = [&] { return UniqueFd(::fcntl(null_device.get(), F_DUPFD_CLOEXEC, 0)); };

  UniqueFd log(
      ::open((data_dir / kServerLogName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  UniqueFd log_copy;
  if (log.valid()) log_copy.reset(::fcntl(log.get(), F_DUPFD_CLOEXEC, 0));
  if (!log.valid() || !log_copy.valid()) {
    log.reset();
    log_copy.reset();
    ChildStreams streams{.input = null_copy(), .output = null_copy(), .error = null_copy()};
    if (!streams.input.valid() || !streams.output.valid() || !streams.error.valid()) {
      return platform::make_error(system_error_text(errno));
    }
    return streams;
  }
  return ChildStreams{
      .input = std::move(null_device), .output = std::move(log), .error = std::move(log_copy)};
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_child(pid_t parent, const ChildStreams& streams, const char* cwd,
                             const char* program, char* const argv[], char* const envp[],
                             int error_pipe) {
  const auto fail = [&](int error) {
    (void)!::write(error_pipe, &error, sizeof error);
    ::_exit(127);
  };
  if (::setpgid(0, 0) != 0) fail(errno);
  // A shell that dies without stopping the backend (a crash, SIGKILL) still
  // asks it to end; the next start ends whatever is left of it.
  if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) fail(errno);
  // The shell may have died before the line above took effect.
  if (::getppid() != parent) ::_exit(1);

  // Dispositions set to "ignore" and the signal mask survive exec; the backend
  // must start with the defaults.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &default_action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  if (::dup2(streams.input.get(), STDIN_FILENO) < 0 ||
      ::dup2(streams.output.get(), STDOUT_FILENO) < 0 ||
      ::dup2(streams.error.get(), STDERR_FILENO) < 0) {
    fail(errno);
  }
  if (::chdir(cwd) != 0) fail(errno);

  // Descriptors opened elsewhere in the shell without close-on-exec must not
  // leak into the backend. The error pipe is close-on-exec already.
  if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    if (error_pipe > 3) ::syscall(SYS_close_range, 3U, static_cast<unsigned>(error_pipe - 1), 0U);
    ::syscall(SYS_close_range, static_cast<unsigned>(error_pipe + 1), ~0U, 0U);
  }
  ::execve(program, argv, envp);
  fail(errno);
  ::_exit(127);
}

std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reaps a child that failed to exec: it exits at once.
void reap(pid_t pid) {
  int status = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    if (reaped == pid || (reaped < 0 && errno != EINTR)) return;
    const timespec pause{.tv_sec = 0, .tv_nsec = 1'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace

platform::Result<BackendChild> BackendChild::start(const BackendLaunch& launch,
                                                   const std::vector<std::string>& environment,
                                                   std::string marker, const LogSink& log) {
  const auto program =
      find_program(launch.program, search_path_of(environment), is_executable_file);
  if (!program) return platform::make_error(system_error_text(ENOENT));

  auto streams = open_child_streams(launch.data_dir);
  if (!streams) return streams.error();

  std::vector<std::string> arguments{launch.program.string(), launch.script.string()};
  std::vector<std::string> variables = environment;
  const auto argv = c_strings(arguments);
  const auto envp = c_strings(variables);
  const std::string cwd = launch.cwd.string();
  const std::string program_path = program->string();

  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return platform::make_error(system_error_text(errno));
  UniqueFd error_read(pipe_ends[0]);
  UniqueFd error_write(pipe_ends[1]);

  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return platform::make_error(system_error_text(errno));
  if (pid == 0) {
    exec_child(parent, *streams, cwd.c_str(), program_path.c_str(), argv.data(), envp.data(),
               error_write.get());
  }
  // Set the group from both sides so a stop right after the spawn reaches it.
  ::setpgid(pid, pid);
  error_write.reset();

  int child_error = 0;
  ssize_t got;
  do {
    got = ::read(error_read.get(), &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof child_error)) {
    reap(pid);
    return platform::make_error(system_error_text(child_error));
  }
  // The backend runs its own program now: its start time names it for good.
  std::optional<BackendWatchdog> watchdog;
  if (const auto started = process_start_time(pid)) {
    watchdog = BackendWatchdog::start(
        ProcessSet{.group = pid, .marker = marker, .started_since = *started}, log);
  }
  return BackendChild(pid, std::move(marker), std::move(watchdog));
}

BackendChild::BackendChild(BackendChild&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      marker_(std::move(other.marker_)),
      watchdog_(std::exchange(other.watchdog_, std::nullopt)) {}

BackendChild& BackendChild::operator=(BackendChild&& other) noexcept {
  if (this != &other) {
    terminate();
    pid_ = std::exchange(other.pid_, -1);
    marker_ = std::move(other.marker_);
    watchdog_ = std::exchange(other.watchdog_, std::nullopt);
  }
  return *this;
}

bool BackendChild::is_running() const {
  if (pid_ <= 0) return false;
  siginfo_t info{};
  // WNOWAIT: an exited leader stays a zombie, so its pid (the group's id)
  // cannot be handed to another process before the stop has run.
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return false;
  }
  return info.si_pid == 0;
}

BackendChild::~BackendChild() { terminate(); }

void BackendChild::terminate() {
  if (pid_ <= 0) return;
  const pid_t pid = std::exchange(pid_, -1);
  // The group is named after the leader, whose pid stays reserved until it is
  // reaped, so the signals cannot reach an unrelated group. The leader is
  // reaped while the rest is awaited; every member must be gone before this
  // returns, since one still exiting may hold the backend's port, and a new
  // instance that probes it must not take a dying backend for a live one.
  bool reaped = false;
  const auto reap_leader = [&] {
    if (reaped) return;
    int status = 0;
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    reaped = got == pid || (got < 0 && errno == ECHILD);
  };
  end_process_set(ProcessSet{.group = pid, .marker = marker_}, kBackendStopGrace, kBackendKillLimit,
                  reap_leader);
  // After SIGKILL the leader ends at once; this only guards the rare case of
  // a leader that was never signalled because the set looked empty.
  if (!reaped) {
    ::kill(pid, SIGKILL);
    reap(pid);
  }
  watchdog_.reset();
}

}  // namespace niral::shell
