#include "shell/process_group.h"

#include <unistd.h>

#include <charconv>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace niral::shell {
namespace {

constexpr std::chrono::milliseconds kPollInterval{5};

// The set is read from every process's files, so it is polled less often.
constexpr std::chrono::milliseconds kSetPollInterval{20};

bool is_process_folder_name(const std::string& name) {
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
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

bool is_live(const ProcessStat& stat) { return stat.state != 'Z' && stat.state != 'X'; }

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
  const std::string text = read_whole("/proc/" + std::to_string(pid) + "/stat");
  const auto stat = parse_process_stat(text);
  if (!stat || !is_live(*stat)) return std::nullopt;
  return parse_start_time(text);
}

std::vector<pid_t> live_members(const ProcessSet& set) {
  std::vector<pid_t> members;
  const pid_t self = ::getpid();
  const pid_t own_group = ::getpgrp();
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!is_process_folder_name(name)) continue;
    const std::string stat_text = read_whole(entry->path() / "stat");
    const auto stat = parse_process_stat(stat_text);
    // A process that vanished while the folder was read has exited.
    if (!stat || !is_live(*stat)) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid == self || stat->group == own_group) continue;
    if (set.started_since > 0 && parse_start_time(stat_text).value_or(0) < set.started_since) {
      continue;
    }
    const bool in_group = set.group > 0 && stat->group == set.group;
    if (in_group || (!set.marker.empty() &&
                     environment_holds(read_whole(entry->path() / "environ"), set.marker))) {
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
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
       entry.increment(error)) {
    if (!is_process_folder_name(entry->path().filename().string())) continue;
    std::ifstream file(entry->path() / "stat");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A process that vanished while the folder was read has exited.
    const auto stat = parse_process_stat(text);
    if (stat && stat->group == group && stat->state != 'Z' && stat->state != 'X') return true;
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
