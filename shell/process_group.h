// Whether a killed process group is really gone. Killing a group only sends
// the signal: its members still hold what they had open (the backend's
// listening socket among them) until each has exited.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace niral::shell {

struct ProcessStat {
  char state = '?';  // 'R', 'S', 'Z' …
  pid_t group = 0;
};

// The state and process group from the text of /proc/<pid>/stat. The command
// name in parentheses may itself hold spaces and parentheses.
std::optional<ProcessStat> parse_process_stat(std::string_view text);

// True while any process of `group` has not exited. Zombies count as exited:
// they hold nothing any more and only wait for their parent.
bool process_group_has_live_member(pid_t group);

// Waits until no member of `group` is alive, at most `limit`. False when the
// limit passed first.
bool wait_for_process_group_gone(pid_t group, std::chrono::milliseconds limit);

}  // namespace niral::shell
