#include "shell/process_group.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace niral::shell {
namespace {

constexpr std::chrono::milliseconds kPollInterval{5};

bool is_process_folder_name(const std::string& name) {
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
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
