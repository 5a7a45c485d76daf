// Whether a killed process group is really gone. Killing a group only sends
// the signal: its members still hold what they had open (the backend's
// listening socket among them) until each has exited.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace niral::shell {

struct ProcessStat {
  char state = '?';  // 'R', 'S', 'Z' …
  pid_t group = 0;
};

// The state and process group from the text of /proc/<pid>/stat. The command
// name in parentheses may itself hold spaces and parentheses.
std::optional<ProcessStat> parse_process_stat(std::string_view text);

// When the process started (clock ticks after boot), from the same text. With
// the pid it names one process for good: a reused pid has a later start.
std::optional<uint64_t> parse_start_time(std::string_view text);

// The start time of the live process `pid`; nothing when it has exited.
std::optional<uint64_t> process_start_time(pid_t pid);

// True while any process of `group` has not exited. Zombies count as exited:
// they hold nothing any more and only wait for their parent. A process whose
// main thread has exited before its other threads is not a zombie yet.
bool process_group_has_live_member(pid_t group);

// Waits until no member of `group` is alive, at most `limit`. False when the
// limit passed first.
bool wait_for_process_group_gone(pid_t group, std::chrono::milliseconds limit);

// What the backend is made of: its process group, and every process whose
// environment carries `marker` ("NAME=value"). The marker is inherited, so it
// also finds descendants that left the group for a session of their own.
struct ProcessSet {
  pid_t group = 0;  // 0: no group (only the marked processes)
  std::string marker;
  // Start time (clock ticks after boot) of the backend's leader: a process
  // that started before it cannot descend from it and is never a member.
  uint64_t started_since = 0;
};

// Live members of the set, zombies excluded. This process and the members of
// its own group never count, whatever a set names.
std::vector<pid_t> live_members(const ProcessSet& set);

enum class SetEnding {
  kAlreadyGone,  // nothing was alive
  kOnRequest,    // every member ended within the grace after SIGTERM
  kKilled,       // something outlived the grace and got SIGKILL
  kStuck,        // something outlived SIGKILL too (stuck in the kernel)
};

// Asks the whole set to end (SIGTERM, once to each member), waits up to
// `grace`, then kills what is left and waits up to `kill_limit`. `between_polls` runs while waiting
// (the parent of a member reaps it there).
SetEnding end_process_set(const ProcessSet& set, std::chrono::milliseconds grace,
                          std::chrono::milliseconds kill_limit,
                          const std::function<void()>& between_polls = {});

}  // namespace niral::shell
