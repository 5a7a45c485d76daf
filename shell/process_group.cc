#include "shell/process_group.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <memory>
#include <string>
#include <thread>

#include "shell/unique_fd.h"

namespace niral::shell {
namespace {

constexpr std::chrono::milliseconds kPollInterval{5};

// The set is read from every process's files, so it is polled less often.
constexpr std::chrono::milliseconds kSetPollInterval{20};

// The pids under /proc. A process listed here may be gone by the time its
// files are read; the readers below take that as its having exited.
std::vector<pid_t> listed_processes() {
  std::vector<pid_t> pids;
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir("/proc"), &::closedir);
  if (!folder) return pids;
  while (const dirent* entry = ::readdir(folder.get())) {
    const std::string_view name = entry->d_name;
    pid_t pid = 0;
    const auto [stop, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error == std::errc() && stop == name.data() + name.size() && pid > 0) pids.push_back(pid);
  }
  return pids;
}

// One file of /proc/<pid>, whole; nothing once the process is gone. Plain
// system calls: a file stream throws from inside its read when the process
// exits meanwhile (ESRCH), and these reads run in the shell's polling loops,
// where any process of the user's may exit at any moment.
std::optional<std::string> read_process_file(pid_t pid, const char* file) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + file;
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count == 0) return text;
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    text.append(buffer, static_cast<size_t>(count));
  }
}

// Whether the NUL-separated environment block holds `marker` as one entry.
bool environment_holds(std::string_view block, std::string_view marker) {
  size_t start = 0;
  while (start < block.size()) {
    size_t end = block.find('\0', start);
    if (end == std::string_view::npos) end = block.size();
    if (block.substr(start, end - start) == marker) return true;
    start = end + 1;
  }
  return false;
}

bool carries_marker(pid_t pid, std::string_view marker) {
  const auto environment = read_process_file(pid, "environ");
  return environment && environment_holds(*environment, marker);
}

// How many threads of `pid` are listed (those that have not yet been
// released after their exit among them).
std::size_t listed_threads(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/task";
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(path.c_str()), &::closedir);
  if (!folder) return 0;
  std::size_t threads = 0;
  while (const dirent* entry = ::readdir(folder.get())) {
    if (entry->d_name[0] != '.') ++threads;
  }
  return threads;
}

// A process's state is its main thread's. A main thread that has exited
// shows as a zombie while the other threads still run, or are still being
// torn down with the files they share (a backend's listening socket among
// them): the process has exited only once the main thread is the last.
bool is_live(pid_t pid, const ProcessStat& stat) {
  if (stat.state == 'X') return false;
  return stat.state != 'Z' || listed_threads(pid) > 1;
}

}  // namespace

std::optional<ProcessStat> parse_process_stat(std::string_view text) {
  // "pid (comm) state ppid pgrp …": the name ends at the last ')'.
  const auto name_end = text.rfind(')');
  if (name_end == std::string_view::npos || text.find('(') > name_end) return std::nullopt;
  std::string_view rest = text.substr(name_end + 1);
  if (rest.size() < 2 || rest[0] != ' ') return std::nullopt;
  const char state = rest[1];
  rest.remove_prefix(2);

  // Skip " ppid", then read " pgrp".
  for (int field = 0; field < 2; ++field) {
    if (rest.empty() || rest[0] != ' ') return std::nullopt;
    rest.remove_prefix(1);
    const auto end = rest.find(' ');
    const std::string_view number = rest.substr(0, end);
    long value = 0;
    const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || stop != number.data() + number.size()) return std::nullopt;
    if (field == 1) return ProcessStat{.state = state, .group = static_cast<pid_t>(value)};
    rest.remove_prefix(number.size());
  }
  return std::nullopt;
}

std::optional<uint64_t> parse_start_time(std::string_view text) {
  const auto name_end = text.rfind(')');
  if (name_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(name_end + 1);
  // The start time is the 20th field after the name (field 22 of the line).
  for (int field = 1; field <= 20; ++field) {
    if (rest.empty() || rest[0] != ' ') return std::nullopt;
    rest.remove_prefix(1);
    const auto end = rest.find_first_of(" \n");
    const std::string_view token = rest.substr(0, end);
    if (field == 20) {
      uint64_t value = 0;
      const auto [stop, error] = std::from_chars(token.data(), token.data() + token.size(), value);
      if (token.empty() || error != std::errc() || stop != token.data() + token.size()) {
        return std::nullopt;
      }
      return value;
    }
    if (end == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(end);
  }
  return std::nullopt;
}

std::optional<uint64_t> process_start_time(pid_t pid) {
  const auto text = read_process_file(pid, "stat");
  if (!text) return std::nullopt;
  const auto stat = parse_process_stat(*text);
  if (!stat || !is_live(pid, *stat)) return std::nullopt;
  return parse_start_time(*text);
}

std::vector<pid_t> live_members(const ProcessSet& set) {
  std::vector<pid_t> members;
  const pid_t self = ::getpid();
  const pid_t own_group = ::getpgrp();
  for (const pid_t pid : listed_processes()) {
    const auto stat_text = read_process_file(pid, "stat");
    if (!stat_text) continue;
    const auto stat = parse_process_stat(*stat_text);
    if (!stat || !is_live(pid, *stat)) continue;
    if (pid == self || stat->group == own_group) continue;
    if (set.started_since > 0 && parse_start_time(*stat_text).value_or(0) < set.started_since) {
      continue;
    }
    const bool in_group = set.group > 0 && stat->group == set.group;
    if (in_group || (!set.marker.empty() && carries_marker(pid, set.marker))) {
      members.push_back(pid);
    }
  }
  return members;
}

namespace {

// Each member once: signalling the group as well would reach its members
// twice, and a group id is only ever trusted through members found alive.
void signal_members(const std::vector<pid_t>& members, int signal) {
  for (const pid_t pid : members) ::kill(pid, signal);
}

bool wait_for_set_gone(const ProcessSet& set, std::chrono::milliseconds limit,
                       const std::function<void()>& between_polls) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (between_polls) between_polls();
    if (live_members(set).empty()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kSetPollInterval);
  }
}

}  // namespace

SetEnding end_process_set(const ProcessSet& set, std::chrono::milliseconds grace,
                          std::chrono::milliseconds kill_limit,
                          const std::function<void()>& between_polls) {
  auto members = live_members(set);
  if (members.empty()) {
    if (between_polls) between_polls();
    return SetEnding::kAlreadyGone;
  }
  signal_members(members, SIGTERM);
  if (wait_for_set_gone(set, grace, between_polls)) return SetEnding::kOnRequest;
  // Whatever is left, including members that appeared during the grace.
  signal_members(live_members(set), SIGKILL);
  return wait_for_set_gone(set, kill_limit, between_polls) ? SetEnding::kKilled : SetEnding::kStuck;
}

bool process_group_has_live_member(pid_t group) {
  for (const pid_t pid : listed_processes()) {
    const auto text = read_process_file(pid, "stat");
    const auto stat = text ? parse_process_stat(*text) : std::nullopt;
    if (stat && stat->group == group && is_live(pid, *stat)) return true;
  }
  return false;
}

bool wait_for_process_group_gone(pid_t group, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (process_group_has_live_member(group)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

}  // namespace niral::shell
