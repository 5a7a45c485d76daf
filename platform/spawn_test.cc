#include "platform/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace niral::platform {
namespace {

namespace fs = std::filesystem;

constexpr int kHigh = 100;

// A pipe the test reads what a child writes into. Its ends sit well above
// the descriptors a child is passed, where nothing of the test places them.
class Pipe {
 public:
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      read_end_ = ::fcntl(ends[0], F_DUPFD_CLOEXEC, kHigh);
      write_end_ = ::fcntl(ends[1], F_DUPFD_CLOEXEC, kHigh);
      ::close(ends[0]);
      ::close(ends[1]);
    }
  }
  ~Pipe() {
    close_write_end();
    if (read_end_ >= 0) ::close(read_end_);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int write_end() const { return write_end_; }
  void close_write_end() {
    if (write_end_ >= 0) ::close(write_end_);
    write_end_ = -1;
  }
  // Everything written until every write end is closed.
  std::string drain() {
    close_write_end();
    std::string text;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(read_end_, buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

 private:
  int read_end_ = -1;
  int write_end_ = -1;
};

// A copy of `fd` at the number `place`, close-on-exec, for as long as this
// lives; what was there before is put back.
class PlacedCopy {
 public:
  PlacedCopy(int fd, int place) : place_(place) {
    if (::fcntl(place, F_GETFD) != -1) saved_ = ::fcntl(place, F_DUPFD_CLOEXEC, kHigh);
    placed_ = ::dup3(fd, place, O_CLOEXEC) == place;
  }
  ~PlacedCopy() {
    if (saved_ >= 0) {
      ::dup3(saved_, place_, O_CLOEXEC);
      ::close(saved_);
    } else {
      ::close(place_);
    }
  }
  PlacedCopy(const PlacedCopy&) = delete;
  PlacedCopy& operator=(const PlacedCopy&) = delete;
  bool placed() const { return placed_; }

 private:
  int place_;
  int saved_ = -1;
  bool placed_ = false;
};

int exit_status_of(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Runs `script` in /bin/sh with `request`'s other settings and the pipe
// `out` on the first passed descriptor; gives what it wrote there.
std::string run_script(const std::string& script, SpawnRequest request, Pipe& out) {
  request.program = "/bin/sh";
  request.arguments.insert(request.arguments.begin(), {"sh", "-c", script});
  request.passed_descriptors.insert(request.passed_descriptors.begin(), out.write_end());
  const auto started = spawn_process(request);
  if (!started) return "not started: " + started.error().message;
  std::string written = out.drain();
  const int status = exit_status_of(*started);
  if (status != 0) written += " (exit " + std::to_string(status) + ")";
  return written;
}

TEST(Spawn, TheChildGetsExactlyItsArgumentsAndTheEnvironmentItIsGiven) {
  ASSERT_EQ(::setenv("NIRAL_SPAWN_TEST", "heredado", 1), 0);
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> environment;
    const char* seen;
  };
  const Case cases[] = {
      {"this process's environment", std::nullopt, "heredado"},
      {"an environment of its own", std::vector<std::string>{"NIRAL_SPAWN_TEST=dado"}, "dado"},
      {"an empty environment", std::vector<std::string>{}, "ninguno"},
  };
  for (const auto& c : cases) {
    Pipe out;
    const std::string written = run_script(
        R"(printf '[%s]' "$0" "$@" >&3; printf ' %s' "${NIRAL_SPAWN_TEST-ninguno}" >&3)",
        {.arguments = {"niral", "uno", "dos tres", ""}, .environment = c.environment}, out);
    EXPECT_EQ(written, std::string("[niral][uno][dos tres][] ") + c.seen) << c.name;
  }
  ::unsetenv("NIRAL_SPAWN_TEST");
}

TEST(Spawn, OnlyThePassedDescriptorsReachTheChildInTheirOrder) {
  Pipe first, second, kept_here;
  // Open here without close-on-exec, as a library's socket may be.
  const int open_here = ::fcntl(kept_here.write_end(), F_DUPFD, kHigh);
  ASSERT_GE(open_here, 0);
  std::string written;
  {
    // The second descriptor sits where the first one is to arrive, with
    // close-on-exec: placing the first one carelessly would overwrite it, or
    // leave it to be closed when the child starts.
    const PlacedCopy second_at_first_place(second.write_end(), kFirstPassedDescriptor);
    ASSERT_TRUE(second_at_first_place.placed());
    second.close_write_end();
    const std::string script = R"(echo uno >&3; echo dos >&4;
      if [ -e /proc/$$/fd/$1 ]; then echo "el $1 sigue abierto" >&3; fi)";
    written = run_script(script,
                         {.arguments = {"niral", std::to_string(open_here)},
                          .passed_descriptors = {kFirstPassedDescriptor}},
                         first);
  }
  ::close(open_here);
  EXPECT_EQ(written, "uno\n");
  EXPECT_EQ(second.drain(), "dos\n");
  EXPECT_EQ(kept_here.drain(), "");
}

// The signals of `label`'s mask in the /proc status lines `status`, of the
// 31 standard ones: the C library sets up the real-time ones above them for
// its own threads in every program.
std::uint64_t standard_signals(const std::string& status, const std::string& label) {
  const auto at = status.find(label + ":\t");
  if (at == std::string::npos) return ~std::uint64_t{0};
  return std::stoull(status.substr(at + label.size() + 2, 16), nullptr, 16) &
         ((std::uint64_t{1} << 31) - 1);
}

TEST(Spawn, TheChildStartsWithDefaultSignalsAndLeadsItsOwnSessionOnlyWhenAsked) {
  // What this process set up for itself: a blocked and an ignored signal.
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigset_t before;
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
  const auto previous = std::signal(SIGUSR2, SIG_IGN);
  const std::string script = R"sh(grep -E '^Sig(Blk|Ign)' /proc/$$/status >&3
    if [ "$(cut -d' ' -f6 /proc/$$/stat)" = "$$" ]; then echo propia >&3; fi)sh";
  for (const bool own_session : {false, true}) {
    const char* which = own_session ? "own session" : "this process's session";
    Pipe out;
    const std::string written = run_script(script, {.own_session = own_session}, out);
    EXPECT_EQ(standard_signals(written, "SigBlk"), 0u) << which << ":\n" << written;
    EXPECT_EQ(standard_signals(written, "SigIgn"), 0u) << which << ":\n" << written;
    EXPECT_EQ(written.ends_with("propia\n"), own_session) << which;
  }
  std::signal(SIGUSR2, previous);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TEST(Spawn, AProgramThatCannotRunIsAnErrorWithTheSystemsReason) {
  const fs::path folder = fs::temp_directory_path() / ("niral-spawn-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "sin-permiso") << "#!/bin/sh\n";
  fs::permissions(folder / "sin-permiso", fs::perms::owner_read | fs::perms::owner_write);
  struct Case {
    SpawnRequest request;
    const char* reason;
  };
  const Case cases[] = {
      {{.program = folder / "falta", .arguments = {"falta"}}, "No such file or directory"},
      {{.program = folder / "sin-permiso", .arguments = {"sin-permiso"}}, "Permission denied"},
      // Not looked up on the search path.
      {{.program = "sh", .arguments = {"sh", "-c", "true"}}, "No such file or directory"},
      {{.program = "/bin/sh", .arguments = {}}, "no arguments, not even the program's name"},
  };
  for (const auto& c : cases) {
    const auto started = spawn_process(c.request);
    ASSERT_FALSE(started) << c.request.program << " started";
    EXPECT_EQ(started.error().message, c.reason) << c.request.program;
  }
  fs::remove_all(folder);
}

TEST(Spawn, AnEnvironmentWithAVariableReplacesEveryEntryOfThatNameAndKeepsTheRest) {
  const char* const current[] = {"HOME=/home/ana", "NIRAL_FD=7",       "NIRAL_FD_EXTRA=1",
                                 "NIRAL_FD=8",     "LANG=es_ES.UTF-8", nullptr};
  EXPECT_EQ(environment_with(current, "NIRAL_FD", "3"),
            (std::vector<std::string>{"HOME=/home/ana", "NIRAL_FD_EXTRA=1", "LANG=es_ES.UTF-8",
                                      "NIRAL_FD=3"}));
  EXPECT_EQ(environment_with(nullptr, "NIRAL_FD", "3"), std::vector<std::string>{"NIRAL_FD=3"});
}

}  // namespace
}  // namespace niral::platform
