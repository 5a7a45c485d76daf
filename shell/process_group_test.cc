#include "shell/process_group.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace niral::shell {
namespace {

using namespace std::chrono_literals;

TEST(ParseProcessStat, ReadsStateAndGroupAfterTheCommandName) {
  struct Case {
    const char* text;
    std::optional<ProcessStat> expected;
  };
  const Case cases[] = {
      {"4242 (node) S 4200 4242 4200 0 -1 4194560 1 0", ProcessStat{'S', 4242}},
      {"77 (Web Content) R 1 70 70 0", ProcessStat{'R', 70}},
      {"77 (a) b) (c) Z 1 12 12 0", ProcessStat{'Z', 12}},
      {"77 (x) S 1 12", ProcessStat{'S', 12}},
      {"", std::nullopt},
      {"77 node S 1 12 0", std::nullopt},
      {"77 (node)", std::nullopt},
      {"77 (node) S 1", std::nullopt},
      {"77 (node) S 1 doce 0", std::nullopt},
      {"77 (node) S  12 0", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = parse_process_stat(c.text);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
    if (!got) continue;
    EXPECT_EQ(got->state, c.expected->state) << c.text;
    EXPECT_EQ(got->group, c.expected->group) << c.text;
  }
}

// A child leading a group of its own that sleeps until killed.
pid_t start_sleeping_group() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::alarm(30);  // never outlives a broken test
    for (;;) ::pause();
  }
  ::setpgid(pid, pid);
  return pid;
}

TEST(ProcessGroup, ALiveMemberCountsAndAZombieDoesNot) {
  const pid_t group = start_sleeping_group();
  ASSERT_GT(group, 0);
  EXPECT_TRUE(process_group_has_live_member(group));
  EXPECT_FALSE(wait_for_process_group_gone(group, 50ms)) << "the sleeper is still there";

  ASSERT_EQ(::kill(group, SIGKILL), 0);
  // Not reaped yet: a zombie, which holds nothing.
  EXPECT_TRUE(wait_for_process_group_gone(group, 5s));
  ::waitpid(group, nullptr, 0);
  EXPECT_FALSE(process_group_has_live_member(group));
}

TEST(ProcessGroup, AGroupWithNoProcessIsGone) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  EXPECT_FALSE(process_group_has_live_member(pid));
  EXPECT_TRUE(wait_for_process_group_gone(pid, 0ms));
}

}  // namespace
}  // namespace niral::shell
