#include "shell/process_group.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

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

// Whether /proc says `pid`'s state is a zombie's, waiting a little for it.
bool wait_until_state_is_zombie(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "r")) {
      char buffer[512];
      text.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
      std::fclose(file);
    }
    const auto stat = parse_process_stat(text);
    if (stat && stat->state == 'Z') return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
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

TEST(ProcessGroup, AProcessWhoseMainThreadExitedFirstLivesUntilItsLastThreadEnds) {
  // Its state reads as a zombie's, yet another thread runs on (as threads do
  // for a moment while a killed process is torn down, holding its files).
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t group = ::fork();
  if (group == 0) {
    ::setpgid(0, 0);
    ::close(ready[0]);
    std::thread([write_end = ready[1]] {
      ::alarm(30);  // never outlives a broken test
      (void)!::write(write_end, "y", 1);
      for (;;) ::pause();
    }).detach();
    // This thread alone ends (no unwinding through the test's frames).
    ::syscall(SYS_exit, 0);
  }
  ::setpgid(group, group);
  ::close(ready[1]);
  char said = 0;
  ASSERT_EQ(::read(ready[0], &said, 1), 1);
  ::close(ready[0]);
  // The main thread has exited once the process reads as a zombie.
  ASSERT_TRUE(wait_until_state_is_zombie(group));

  EXPECT_TRUE(process_group_has_live_member(group));
  EXPECT_EQ(live_members(ProcessSet{group, ""}), std::vector<pid_t>{group});
  EXPECT_TRUE(process_start_time(group)) << "it still names a live process";

  ASSERT_EQ(::kill(group, SIGKILL), 0);
  EXPECT_TRUE(wait_for_process_group_gone(group, 5s));
  ::waitpid(group, nullptr, 0);
}

TEST(ProcessGroup, AGroupWithNoProcessIsGone) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  EXPECT_FALSE(process_group_has_live_member(pid));
  EXPECT_TRUE(wait_for_process_group_gone(pid, 0ms));
}

// Starts `count` processes that exit at once, from four threads, each reaped
// by its pid, so a reader of /proc keeps meeting processes that exit under
// it. vfork keeps them cheap enough to start tens of thousands.
class ShortLivedProcesses {
 public:
  explicit ShortLivedProcesses(int count) {
    for (int t = 0; t < kThreads; ++t) {
      threads_.emplace_back([this, count] {
        for (int i = 0; i < count / kThreads; ++i) start_and_reap_one();
        ++finished_;
      });
    }
  }
  ~ShortLivedProcesses() {
    for (auto& thread : threads_) thread.join();
  }
  bool done() const { return finished_ == kThreads; }

 private:
  static void start_and_reap_one() {
    const pid_t pid = ::vfork();
    if (pid == 0) ::_exit(0);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }

  static constexpr int kThreads = 4;
  std::atomic<int> finished_{0};
  std::vector<std::thread> threads_;
};

// A group whose only member has exited but is not reaped: its pid, and so the
// group's number, stays taken while the test runs, yet nothing in it is alive.
pid_t start_exited_group() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::_exit(0);
  }
  ::setpgid(pid, pid);
  // Until it has exited; WNOWAIT leaves it unreaped.
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  return pid;
}

TEST(ProcessGroup, ReadersRacingThousandsOfExitingProcessesNeitherThrowNorSeeTheDead) {
  const pid_t exited = start_exited_group();
  ASSERT_GT(exited, 0);
  const ProcessSet nobody{exited, "NIRAL_RACE_MARKER=" + std::to_string(::getpid())};
  std::atomic<int> exceptions{0};
  std::atomic<int> false_alive{0};
  {
    const ShortLivedProcesses churn(40000);
    const auto read_until_done = [&] {
      while (!churn.done()) {
        try {
          if (process_group_has_live_member(exited)) ++false_alive;
          if (!live_members(nobody).empty()) ++false_alive;
        } catch (const std::exception&) {
          ++exceptions;
        }
      }
    };
    std::thread other_reader(read_until_done);
    read_until_done();
    other_reader.join();
  }
  EXPECT_EQ(exceptions, 0);
  EXPECT_EQ(false_alive, 0);
  ::waitpid(exited, nullptr, 0);
}

// A shell leading a group of its own, with a sleep of its own beside it, both
// carrying `marker`.
pid_t start_marked_group(const std::string& marker) {
  const pid_t leader = ::fork();
  if (leader == 0) {
    ::setpgid(0, 0);
    std::string entry = marker;
    char* envp[] = {entry.data(), nullptr};
    const char* argv[] = {"/bin/sh", "-c", "/bin/sleep 30 & wait", nullptr};
    ::execve("/bin/sh", const_cast<char**>(argv), envp);
    ::_exit(127);
  }
  if (leader > 0) ::setpgid(leader, leader);
  return leader;
}

TEST(ProcessGroup, StopsWhileThousandsOfProcessesExitEndEveryGroup) {
  const std::string marker = "NIRAL_RACE_MARKER=" + std::to_string(::getpid());
  int stops = 0;
  const ShortLivedProcesses churn(20000);
  while (!churn.done()) {
    const pid_t leader = start_marked_group(marker);
    ASSERT_GT(leader, 0);
    const ProcessSet set{leader, marker};
    // The shell and its sleep, before the stop begins.
    for (int i = 0; i < 5000 && live_members(set).size() < 2; ++i) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(live_members(set).size(), 2u);

    SetEnding ending = SetEnding::kStuck;
    EXPECT_NO_THROW(
        ending = end_process_set(set, 5s, 5s, [leader] { ::waitpid(leader, nullptr, WNOHANG); }));
    EXPECT_EQ(ending, SetEnding::kOnRequest) << "stop " << stops;
    EXPECT_TRUE(live_members(set).empty());
    ::waitpid(leader, nullptr, 0);
    ++stops;
  }
}

}  // namespace
}  // namespace niral::shell
