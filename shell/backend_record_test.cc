#include "shell/backend_record.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/process_group.h"

namespace niral::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(BackendRecord, RoundTripsAndRefusesNotesThatAreNotOne) {
  const BackendRecord record{{4242, 1001}, {4300, 1002}, "NIRAL_BACKEND_SESSION=ab12"};
  EXPECT_EQ(parse_backend_record(backend_record_text(record)), record);

  const char* broken[] = {
      "",
      "{\"shell\":{\"pid\":4242,\"start\":1",  // cut short by a crash
      "[]",
      R"({"shell":{"pid":4242,"start":1},"group":{"pid":4300,"start":2}})",
      R"({"shell":{"pid":4242,"start":1},"group":{"pid":4300,"start":2},"marker":"sin-igual"})",
      R"({"shell":{"pid":4242,"start":1},"group":{"pid":1,"start":2},"marker":"A=b"})",
      R"({"shell":{"pid":4242,"start":-1},"group":{"pid":4300,"start":2},"marker":"A=b"})",
      R"({"shell":{"pid":"4242","start":1},"group":{"pid":4300,"start":2},"marker":"A=b"})",
  };
  for (const char* text : broken) EXPECT_EQ(parse_backend_record(text), std::nullopt) << text;
}

TEST(ProcessStartTime, IsTheTwentySecondFieldAndNamesThisProcess) {
  EXPECT_EQ(parse_start_time("7 (a) b) S 1 7 7 0 -1 4194560 1 0 0 0 3 4 0 0 20 0 1 0 98765 1 2"),
            98765u);
  EXPECT_EQ(parse_start_time("7 (a) S 1 7 7 0"), std::nullopt);
  const auto mine = identify_process(::getpid());
  ASSERT_TRUE(mine);
  EXPECT_EQ(identify_process(::getpid()), mine) << "the same process, the same identity";
}

// A process in the test's care: optionally in a group of its own or a session
// of its own, optionally deaf to SIGTERM, with `marker` in its environment.
struct Member {
  bool own_group = false;
  bool own_session = false;
  pid_t group = 0;  // join this group
  bool ignores_term = false;
  std::string marker;
};

Member in_own_group(std::string marker = {}) { return {true, false, 0, false, std::move(marker)}; }
Member in_group(pid_t group, std::string marker) {
  return {false, false, group, true, std::move(marker)};
}
Member in_own_session(bool ignores_term, std::string marker) {
  return {false, true, 0, ignores_term, std::move(marker)};
}
ProcessSet group_only(pid_t group) { return {group, ""}; }

pid_t start_member(const Member& member) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (member.own_session) ::setsid();
    if (member.own_group) ::setpgid(0, 0);
    if (member.group > 0) ::setpgid(0, member.group);
    std::string script = member.ignores_term ? "trap '' TERM; " : "";
    script += "sleep 30 & wait";
    std::vector<std::string> env{"PATH=/usr/bin:/bin"};
    if (!member.marker.empty()) env.push_back(member.marker);
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    ::execve("/bin/sh", const_cast<char**>(argv), envp.data());
    ::_exit(127);
  }
  if (member.own_group) ::setpgid(pid, pid);
  if (member.group > 0) ::setpgid(pid, member.group);
  return pid;
}

class EndingBackendProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    char pattern[] = "/tmp/niral-record-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    marker_ = "NIRAL_BACKEND_SESSION=prueba" + std::to_string(::getpid());
  }
  void TearDown() override {
    for (const pid_t pid : started_) {
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
    }
    reap_all();
    fs::remove_all(root_);
  }
  pid_t start(Member member) {
    const pid_t pid = start_member(member);
    started_.push_back(pid);
    return pid;
  }
  static void reap_all() {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }
  // A shell that has exited: its identity names no live process any more.
  static ProcessIdentity gone_shell() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    const auto identity = identify_process(pid);
    ::waitpid(pid, nullptr, 0);
    return identity.value_or(ProcessIdentity{pid, 1});
  }
  bool wait_started(const ProcessSet& set, size_t count) {
    for (int i = 0; i < 200; ++i) {
      if (live_members(set).size() >= count) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  fs::path note() const { return root_ / kBackendRecordName; }

  fs::path root_;
  std::string marker_;
  std::vector<pid_t> started_;
};

TEST_F(EndingBackendProcesses, AStopEndsTheGroupAndMarkedSessionsAndKillsWhatIgnoresTheRequest) {
  const pid_t leader = start(in_own_group(marker_));
  start(in_group(leader, marker_));
  const pid_t own_session = start(in_own_session(false, marker_));
  const ProcessSet set{leader, marker_};
  // sh and its sleep, three times.
  ASSERT_TRUE(wait_started(set, 6)) << live_members(set).size();
  const auto members = live_members(set);
  EXPECT_NE(std::find(members.begin(), members.end(), own_session), members.end())
      << "a member in a session of its own is found by its marker";

  EXPECT_EQ(end_process_set(set, 300ms, 2s, reap_all), SetEnding::kKilled)
      << "one member ignores SIGTERM, so it is killed after the grace";
  EXPECT_TRUE(live_members(set).empty());

  const pid_t polite = start(in_own_group(marker_));
  ASSERT_TRUE(wait_started(group_only(polite), 2));
  EXPECT_EQ(end_process_set(ProcessSet{polite, marker_}, 2s, 2s, reap_all), SetEnding::kOnRequest);
  EXPECT_EQ(end_process_set(ProcessSet{polite, marker_}, 2s, 2s, reap_all),
            SetEnding::kAlreadyGone);
}

TEST_F(EndingBackendProcesses, ANoteOfADeadShellEndsWhatItsBackendLeftAndGoesAway) {
  const pid_t leader = start(in_own_group(marker_));
  const pid_t detached = start(in_own_session(true, marker_));
  ASSERT_TRUE(wait_started(ProcessSet{leader, marker_}, 4));
  const auto leader_identity = identify_process(leader);
  ASSERT_TRUE(leader_identity);
  ASSERT_TRUE(write_backend_record(note(), {gone_shell(), *leader_identity, marker_}));

  EXPECT_TRUE(end_orphaned_backend(note()));
  reap_all();
  EXPECT_TRUE(live_members(ProcessSet{leader, marker_}).empty());
  EXPECT_FALSE(identify_process(detached));
  EXPECT_FALSE(fs::exists(note()));
  EXPECT_FALSE(end_orphaned_backend(note())) << "no note, nothing to do";
}

TEST_F(EndingBackendProcesses, ANoteOfALiveShellIsLeftAlone) {
  const pid_t leader = start(in_own_group(marker_));
  ASSERT_TRUE(wait_started(group_only(leader), 2));
  ASSERT_TRUE(write_backend_record(
      note(), {*identify_process(::getpid()), *identify_process(leader), marker_}));

  EXPECT_FALSE(end_orphaned_backend(note()));
  EXPECT_EQ(live_members(group_only(leader)).size(), 2u);
  EXPECT_TRUE(fs::exists(note()));
}

TEST_F(EndingBackendProcesses, AGroupIdNowLedBySomeoneElseIsNotSignalled) {
  // The recorded leader's pid leads a group again, but it is another process
  // (another start time): only the marked processes are the old backend's.
  const pid_t stranger = start(in_own_group());
  const pid_t marked = start(in_own_group(marker_));
  ASSERT_TRUE(wait_started(group_only(stranger), 2));
  ASSERT_TRUE(wait_started(group_only(marked), 2));
  const ProcessIdentity old_leader{stranger, identify_process(stranger)->start_time - 1};
  ASSERT_TRUE(write_backend_record(note(), {gone_shell(), old_leader, marker_}));

  EXPECT_TRUE(end_orphaned_backend(note()));
  reap_all();
  EXPECT_EQ(live_members(group_only(stranger)).size(), 2u) << "an unrelated group was signalled";
  EXPECT_TRUE(live_members(group_only(marked)).empty());

  // A note that is not one is removed without touching anything.
  std::ofstream(note()) << "{\"shell\":";
  EXPECT_FALSE(end_orphaned_backend(note()));
  EXPECT_FALSE(fs::exists(note()));
  EXPECT_EQ(live_members(group_only(stranger)).size(), 2u);
}

}  // namespace
}  // namespace niral::shell
