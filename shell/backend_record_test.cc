#include "shell/backend_record.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shell/process_group.h"

namespace niral::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A marker of the form the shell writes, different for each test process.
std::string test_marker() {
  char digits[33];
  std::snprintf(digits, sizeof digits, "%032x", static_cast<unsigned>(::getpid()));
  return std::string("NIRAL_BACKEND_SESSION=") + digits;
}

// Boot ids of the kernel's form: the running boot's, and one that is not.
std::string this_boot() { return current_boot_id().value_or("(no boot id)"); }
constexpr const char* kOtherBoot = "0b3e1a52-9c1d-4b8e-a3f4-7d2c5e6f8a90";

// A note's text with the given group id, marker and boot (JSON as it stands).
std::string note_text(const std::string& group, const std::string& marker,
                      const std::string& boot = kOtherBoot) {
  return R"({"shell":{"pid":4242,"start":1},"group":{"pid":)" + group +
         R"(,"start":2},"marker":")" + marker + R"(","boot":")" + boot + "\"}";
}

TEST(BackendRecord, RoundTripsAndRefusesNotesThatAreNotOne) {
  const std::string marker = "NIRAL_BACKEND_SESSION=0123456789abcdef0123456789abcdef";
  const BackendRecord record{{4242, 1001}, {4300, 1002}, marker, kOtherBoot};
  EXPECT_EQ(parse_backend_record(backend_record_text(record)), record);
  EXPECT_EQ(parse_backend_record(note_text("4194304", marker))->group_leader.pid, 4194304);
  // The form earlier versions write, without the boot, still reads (and is
  // then refused for want of it: see below).
  EXPECT_EQ(
      parse_backend_record(
          R"({"shell":{"pid":4242,"start":1001},"group":{"pid":4300,"start":1002},"marker":")" +
          marker + "\"}"),
      (BackendRecord{{4242, 1001}, {4300, 1002}, marker, ""}));

  const std::string broken[] = {
      "",
      "{\"shell\":{\"pid\":4242,\"start\":1",  // cut short by a crash
      "[]",
      R"({"shell":{"pid":4242,"start":1},"group":{"pid":4300,"start":2}})",
      R"({"shell":{"pid":4242,"start":-1},"group":{"pid":4300,"start":2},"marker":")" + marker +
          "\"}",
      R"({"shell":{"pid":"4242","start":1},"group":{"pid":4300,"start":2},"marker":")" + marker +
          "\"}",
      // Group ids no process can have: kill() would reach every process, or
      // the caller's own group, or wrap around to one of those.
      note_text("4294967297", marker),
      note_text("18446744073709551615", marker),
      note_text("4194305", marker),
      note_text("1", marker),
      note_text("0", marker),
      note_text("-1", marker),
      note_text("4300.5", marker),
      // Markers of any other form could name processes that are not the backend's.
      note_text("4300", "sin-igual"),
      note_text("4300", "HOME=/root"),
      note_text("4300", "NIRAL_BACKEND_SESSION="),
      note_text("4300", "NIRAL_BACKEND_SESSION=0123456789abcdef0123456789abcde"),
      note_text("4300", "NIRAL_BACKEND_SESSION=0123456789ABCDEF0123456789ABCDEF"),
      note_text("4300", "NIRAL_BACKEND_SESSION=0123456789abcdef0123456789abcdef0"),
      // Boot ids of any other form than the kernel's.
      note_text("4300", marker, ""),
      note_text("4300", marker, "0B3E1A52-9C1D-4B8E-A3F4-7D2C5E6F8A90"),
      note_text("4300", marker, "0b3e1a529c1d4b8ea3f47d2c5e6f8a90"),
      note_text("4300", marker, "0b3e1a52-9c1d-4b8e-a3f4-7d2c5e6f8a9"),
      note_text("4300", marker, "0b3e1a52-9c1d-4b8e-a3f4-7d2c5e6f8a90\\n"),
      note_text("4300", marker, "0b3e1a52-9c1d-4b8e-a3f4_7d2c5e6f8a90"),
      R"({"shell":{"pid":4242,"start":1},"group":{"pid":4300,"start":2},"marker":")" + marker +
          R"(","boot":null})",
  };
  for (const auto& text : broken) EXPECT_EQ(parse_backend_record(text), std::nullopt) << text;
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
    marker_ = test_marker();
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
  ASSERT_TRUE(
      write_backend_record(note(), {gone_shell(), *leader_identity, marker_, this_boot()}).ok());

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
  ASSERT_TRUE(write_backend_record(note(), {*identify_process(::getpid()),
                                            *identify_process(leader), marker_, this_boot()})
                  .ok());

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
  ASSERT_TRUE(write_backend_record(note(), {gone_shell(), old_leader, marker_, this_boot()}).ok());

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

// What a group looks like whose leader has exited (a script's background
// jobs): its id stays in use by the members left, whose ends are unknown.
TEST_F(EndingBackendProcesses, ANoteOfAnotherBootSignalsNothing) {
  // Members that started after the noted leader: with a note of this boot
  // they are what its backend left behind.
  const pid_t leader = start(in_own_group(marker_));
  start(in_group(leader, marker_));
  const ProcessSet set{leader, marker_};
  ASSERT_TRUE(wait_started(set, 4));
  const auto noted_leader = identify_process(leader);
  ASSERT_TRUE(noted_leader);
  ::kill(leader, SIGKILL);
  ::waitpid(leader, nullptr, 0);
  const auto left = live_members(set);
  ASSERT_EQ(left.size(), 3u) << "the members outlive their leader";

  struct Case {
    const char* name;
    std::string noted_boot;
    std::optional<std::string> running_boot;
  };
  const Case cases[] = {
      {"another boot's note", kOtherBoot, this_boot()},
      {"a note without a boot", "", this_boot()},
      {"a boot that cannot be told", this_boot(), std::nullopt},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(write_backend_record(note(), {gone_shell(), *noted_leader, marker_, c.noted_boot}));
    std::vector<LogRecord> log;
    EXPECT_FALSE(end_orphaned_backend(
        note(), [&](const LogRecord& r) { log.push_back(r); }, c.running_boot))
        << c.name;
    ASSERT_EQ(log.size(), 1u) << c.name;
    EXPECT_NE(log.front().message.find("arranque del sistema"), std::string::npos)
        << log.front().message;
    EXPECT_FALSE(fs::exists(note())) << c.name << ": the note stays";
    EXPECT_EQ(live_members(set), left) << c.name << ": something was signalled";
  }

  // The same note written in this boot ends them.
  ASSERT_TRUE(write_backend_record(note(), {gone_shell(), *noted_leader, marker_, this_boot()}));
  EXPECT_TRUE(end_orphaned_backend(note(), discard_log(), this_boot()));
  reap_all();
  EXPECT_TRUE(live_members(set).empty());
}

TEST_F(EndingBackendProcesses, AMemberThatStartedBeforeTheNotedLeaderIsNeverSignalled) {
  // A group whose leader has exited, with a member (carrying the marker too)
  // that started before the leader the note names: whoever that leader was,
  // this member is not its descendant.
  const pid_t leader = start(in_own_group(marker_));
  ASSERT_TRUE(wait_started(group_only(leader), 2));
  ::kill(leader, SIGKILL);
  ::waitpid(leader, nullptr, 0);
  const auto left = live_members(group_only(leader));
  ASSERT_EQ(left.size(), 1u);
  const auto member = identify_process(left.front());
  ASSERT_TRUE(member);
  const ProcessIdentity later_leader{leader, member->start_time + 1};
  ASSERT_TRUE(write_backend_record(note(), {gone_shell(), later_leader, marker_, this_boot()}));

  EXPECT_FALSE(end_orphaned_backend(note(), discard_log(), this_boot()))
      << "a process that started before the noted leader was taken for its descendant";
  EXPECT_EQ(identify_process(left.front()), member) << "it was signalled";
  EXPECT_FALSE(fs::exists(note()));
}

TEST_F(EndingBackendProcesses, ANoteTheShellCouldNotHaveWrittenIsIgnoredWithOneLogLine) {
  // A bystander in a group of its own: nothing a note says may reach it, nor
  // this test process and its group.
  const pid_t bystander = start(in_own_group());
  ASSERT_TRUE(wait_started(group_only(bystander), 2));
  const std::string dead_shell = std::to_string(gone_shell().pid);
  const auto crafted = [&](const std::string& group, const std::string& marker) {
    return R"({"shell":{"pid":)" + dead_shell + R"(,"start":1},"group":{"pid":)" + group +
           R"(,"start":1},"marker":")" + marker + R"(","boot":")" + this_boot() + "\"}";
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const auto text = [](std::string content) {
    return [content](const fs::path& path) { std::ofstream(path) << content; };
  };
  const Case cases[] = {
      {"group 4294967297", text(crafted("4294967297", marker_))},
      {"group -1", text(crafted("-1", marker_))},
      {"group 0", text(crafted("0", marker_))},
      {"group 1", text(crafted("1", marker_))},
      {"our own group", text(crafted(std::to_string(::getpgrp()), marker_))},
      {"another's group, another marker", text(crafted(std::to_string(bystander), "HOME=/"))},
      {"a huge file", text(std::string(1 << 20, '['))},
      {"a folder", [](const fs::path& path) { fs::create_directories(path / "dentro"); }},
      {"a FIFO", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"a link",
       [&](const fs::path& path) {
         std::ofstream(root_ / "otra") << crafted(std::to_string(bystander), marker_);
         fs::create_symlink(root_ / "otra", path);
       }},
  };
  for (const auto& c : cases) {
    const fs::path path = root_ / c.name / kBackendRecordName;
    fs::create_directories(path.parent_path());
    c.make(path);
    std::vector<LogRecord> log;
    EXPECT_FALSE(end_orphaned_backend(path, [&](const LogRecord& r) { log.push_back(r); }))
        << c.name;
    ASSERT_EQ(log.size(), 1u) << c.name;
    EXPECT_NE(log.front().message.find(path.string()), std::string::npos) << log.front().message;
    EXPECT_EQ(live_members(group_only(bystander)).size(), 2u) << c.name;
    if (!fs::is_directory(path)) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << c.name << ": the note stays";
    }
  }
}

TEST_F(EndingBackendProcesses, ANoteThatCannotBeWrittenLeavesNoPartialFile) {
  const BackendRecord record{*identify_process(::getpid()), *identify_process(::getpid()), marker_,
                             this_boot()};
  // A full disk, as the file size limit makes it for one child process.
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &none);
    ::_exit(write_backend_record(note(), record).ok() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write reported success";
  EXPECT_FALSE(fs::exists(note()));
  EXPECT_FALSE(fs::exists(root_ / "backend-group.json.partial")) << "a 0-byte partial stays";

  // A note that cannot even be opened says why.
  fs::create_directories(root_ / "backend-group.json.partial");
  const auto refused = write_backend_record(note(), record);
  ASSERT_FALSE(refused.ok());
  EXPECT_FALSE(refused.error().message.empty());
}

}  // namespace
}  // namespace niral::shell
