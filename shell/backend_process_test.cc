// Starts and stops a real child: a few lines of Node play the backend. These
// tests bind 127.0.0.1:4317, the backend port, and run one at a time.
#include "shell/backend_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "shell/backend_probe.h"
#include "shell/unique_fd.h"
#include "tests/support/read_file.h"

extern char** environ;

namespace niral::shell {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The watchdog limit is twice the wait limit, so an ordinary failed wait ends its test before the
// watchdog kills the run.
constexpr auto kWatchdogLimit = 30s;
constexpr auto kWaitLimit = 15s;

// Kills every process group the test registered and ends the run if the test
// takes too long, so a hung child never outlives the test binary.
class Watchdog {
 public:
  // The thread starts in the constructor. thread_ is declared last, so the mutex, condition
  // variable, set and flag it uses are built before it runs.
  Watchdog() : thread_([this] { watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      // done_ is set under the lock, so the watcher's predicate cannot miss it between checking
      // and sleeping.
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // The pid is later used as a process-group id: kill(-group) reaches every member of that group.
  void guard(pid_t group) {
    std::lock_guard lock(mutex_);
    groups_.insert(group);
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    // wait_for returns true when done_ is set in time, and the watcher leaves quietly; otherwise
    // the limit passed with the test still running.
    if (wake_.wait_for(lock, kWatchdogLimit, [this] { return done_; })) return;
    for (pid_t group : groups_) ::kill(-group, SIGKILL);
    std::fprintf(stderr, "watchdog: test still running after %llds, children killed\n",
                 static_cast<long long>(kWatchdogLimit.count()));
    // _Exit skips atexit handlers and static destructors and ends the whole test binary with
    // status 1.
    std::_Exit(1);
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::set<pid_t> groups_;
  bool done_ = false;
  std::thread thread_;
};

using test_support::read_file;

// The ofstream is a temporary, so the text is flushed and the file closed at the end of the
// statement.
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

std::string node_on_path() {
  const char* path = std::getenv("PATH");
  auto found = find_program("node", path ? path : "",
                            [](const fs::path& p) { return ::access(p.c_str(), X_OK) == 0; });
  // An empty string means node was not found or not executable, and SetUp then fails.
  return found ? fs::absolute(*found).string() : std::string();
}

// Signal 0 only checks existence, and an unreaped zombie still counts as alive; errno tells ESRCH
// from other failures.
bool pid_alive(pid_t pid) { return ::kill(pid, 0) == 0; }

// Waits (polling) until `ready` holds; false when the wait limit passes.
template <class Predicate>
bool wait_until(Predicate ready) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(10ms);
  }
  // One last check after the deadline, so a condition that became true during the final sleep
  // still counts.
  return ready();
}

// Reaps `pid`, which must be (or become, by reparenting) our child.
std::optional<int> reap_with_limit(pid_t pid) {
  int status = 0;
  // WNOHANG keeps each check from blocking. A pid not yet reparented to us fails with ECHILD,
  // which the loop treats as not yet ended.
  const bool reaped = wait_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
  if (!reaped) return std::nullopt;
  return status;
}

class BackendProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Orphaned grandchildren come to us, so the test can see them reaped.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    node_ = node_on_path();
    ASSERT_FALSE(node_.empty()) << "node must be on PATH for the supervisor tests";
    // The tests need the real backend port, so a port already taken skips them instead of failing
    // them.
    if (probe_loopback_port(kBackendPort)) {
      GTEST_SKIP() << "127.0.0.1:4317 is already in use by another program; the backend "
                      "supervisor tests need that port free";
    }
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array, not a string
    // literal.
    char pattern[] = "/tmp/niral-backend-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    // Each test may add to or change this copy, such as PATH or the fake backend's switches,
    // before launching.
    environment_ = current_environment();
  }

  void TearDown() override {
    // Anything the test left behind: kill it and reap it.
    for (pid_t group : groups_) ::kill(-group, SIGKILL);
    // Reaps every ended child, including descendants handed to this subreaper, until none is left
    // waiting.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    // root_ stays empty when SetUp skipped or failed before mkdtemp, and then nothing is removed.
    if (!root_.empty()) fs::remove_all(root_);
  }

  fs::path development_server() {
    const fs::path server = root_ / "dev-server";
    // The fake backend source becomes src/index.ts, the file the development child is expected to
    // run according to the argv check below.
    write_file(server / "src" / "index.ts", read_file(NIRAL_FAKE_BACKEND));
    return server;
  }

  BackendSearch development_search(const fs::path& server) {
    // Only server_dir_override names a real folder; source_dir names one never created, so the
    // server can be found only through the override.
    return BackendSearch{.resource_dir = std::nullopt,
                         .app_data_dir = root_ / "unused-data",
                         .server_dir_override = server.string(),
                         .source_dir = root_ / "nowhere"};
  }

  // The executable's folder with "server/node" and "server/src/index.mjs".
  BackendSearch packaged_search() {
    const fs::path server = root_ / "install" / "server";
    write_file(server / "src" / "index.mjs", read_file(NIRAL_FAKE_BACKEND));
    // node is linked, not copied, so the packaged layout runs the same interpreter found on PATH.
    fs::create_symlink(node_, server / kNodeExecutable);
    return BackendSearch{.resource_dir = root_ / "install",
                         .app_data_dir = root_ / "xdg-data" / "do.com.velkop.niral",
                         .server_dir_override = std::nullopt,
                         .source_dir = root_ / "nowhere"};
  }

  std::optional<BackendChild> start(const BackendSearch& search) {
    auto child =
        launch_backend(search, environment_, [this](const LogRecord& r) { log_.push_back(r); });
    if (child) {
      // Each child pid goes to TearDown's kill list and to the watchdog, both of which treat it as
      // a process group; the first test checks that pgid equals pid.
      groups_.insert(child->pid());
      watchdog_.guard(child->pid());
    }
    return child;
  }

  // Waits for the fake backend to listen and returns its report.
  nlohmann::json wait_for_report(const fs::path& log_file) {
    const bool listening =
        wait_until([&] { return read_file(log_file).find("listening\n") != std::string::npos; });
    EXPECT_TRUE(listening) << "the fake backend never listened; its log:\n" << read_file(log_file);
    const std::string text = read_file(log_file);
    const size_t start = text.find("report ");
    if (start == std::string::npos) return {};
    const size_t end = text.find('\n', start);
    // 7 is the length of "report ", so the JSON starts right after it. When no newline follows,
    // end is npos and substr takes the rest of the text.
    return nlohmann::json::parse(text.substr(start + 7, end - start - 7));
  }

  Watchdog watchdog_;
  std::string node_;
  fs::path root_;
  std::vector<std::string> environment_;
  std::vector<LogRecord> log_;
  std::set<pid_t> groups_;
};

TEST_F(BackendProcessTest, DevelopmentChildGetsItsFolderArgumentEnvironmentAndStreams) {
  const fs::path server = development_server();
  const fs::path log_file = server / "data" / "server.log";
  // 4096 x's and a marker line make an old log; the truncation check near the end expects them
  // gone.
  write_file(log_file, std::string(4096, 'x') + " output of an earlier backend\n");
  // A descriptor the shell opened without close-on-exec must not reach the child.
  UniqueFd leak(::open((root_ / "leak-marker").c_str(), O_WRONLY | O_CREAT, 0644));
  ASSERT_TRUE(leak.valid());
  // PORT must be overridden to the backend port, while the other variable must reach the child
  // unchanged.
  environment_.push_back("PORT=9999");
  environment_.push_back("FAKE_BACKEND_MARK=inherited");

  auto child = start(development_search(server));
  ASSERT_TRUE(child) << "no child started";
  // An empty log means the launch reported no error or warning.
  EXPECT_TRUE(log_.empty());

  // The shell keeps no handle on the log once the child holds it.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    // Passing an error_code keeps read_symlink from throwing on descriptors that close during the
    // iteration, such as the iterator's own.
    std::error_code error;
    EXPECT_NE(fs::read_symlink(entry.path(), error), log_file)
        << "the shell still holds server.log on " << entry.path();
  }

  const auto report = wait_for_report(log_file);
  ASSERT_FALSE(report.is_null());
  EXPECT_EQ(report["pid"], child->pid());
  // pgid equal to pid shows the child leads its own process group, which the kill(-group) calls in
  // these tests depend on.
  EXPECT_EQ(report["pgid"], child->pid()) << "the backend must lead a process group of its own";
  EXPECT_EQ(report["cwd"], server.string());
  EXPECT_EQ(report["argv"], nlohmann::json::array({(server / "src" / "index.ts").string()}));
  EXPECT_EQ(report["env"]["PORT"], "4317");
  EXPECT_EQ(report["env"]["FAKE_BACKEND_MARK"], "inherited");
  // In a development start, the data-folder and executable-path variables stay unset.
  EXPECT_TRUE(report["env"]["CALVORNA_DATA_DIR"].is_null());
  EXPECT_TRUE(report["env"]["CALVORNA_CLAUDE_EXE"].is_null());

  const auto& descriptors = report["descriptors"];
  // Stdin is /dev/null, and stdout and stderr both go to server.log.
  EXPECT_EQ(descriptors["0"], "/dev/null");
  EXPECT_EQ(descriptors["1"], log_file.string());
  EXPECT_EQ(descriptors["2"], log_file.string());
  // No descriptor other than 1 and 2 may point at the log, nor at the leak marker opened above.
  for (const auto& [fd, target] : descriptors.items()) {
    if (fd == "1" || fd == "2") continue;
    EXPECT_NE(target, log_file.string()) << "extra handle on server.log: fd " << fd;
    EXPECT_NE(target, (root_ / "leak-marker").string()) << "leaked descriptor: fd " << fd;
  }

  const std::string log_text = read_file(log_file);
  // The old 4096-character text must be gone, so the child's log was truncated on start.
  EXPECT_EQ(log_text.find("earlier backend"), std::string::npos) << "server.log was not truncated";
  EXPECT_NE(log_text.find("stderr reaches the log"), std::string::npos);
  // The fake backend still answers on the backend port while the child runs.
  EXPECT_TRUE(probe_loopback_port(kBackendPort));
}

TEST_F(BackendProcessTest, PackagedChildGetsDataFolderAndClaudePath) {
  const BackendSearch search = packaged_search();
  const fs::path server = root_ / "install" / "server";
  // packaged_search always sets app_data_dir, so dereferencing it is valid here.
  const fs::path data = *search.app_data_dir;

  auto child = start(search);
  ASSERT_TRUE(child) << "no child started";
  EXPECT_TRUE(log_.empty());
  const auto report = wait_for_report(data / "server.log");
  ASSERT_FALSE(report.is_null());
  EXPECT_EQ(report["cwd"], server.string());
  EXPECT_EQ(report["argv"], nlohmann::json::array({(server / "src" / "index.mjs").string()}));
  EXPECT_EQ(report["env"]["PORT"], "4317");
  // A packaged start passes the data folder, and the bundled executable under server/bin, through
  // the environment.
  EXPECT_EQ(report["env"]["CALVORNA_DATA_DIR"], data.string());
  EXPECT_EQ(report["env"]["CALVORNA_CLAUDE_EXE"], (server / "bin" / kClaudeExecutable).string());
}

TEST_F(BackendProcessTest, StopEndsTheChildAndTheGrandchildItForkedAndReapsThem) {
  environment_.push_back("FAKE_BACKEND_GRANDCHILD=1");
  const fs::path server = development_server();
  auto child = start(development_search(server));
  ASSERT_TRUE(child);
  const auto report = wait_for_report(server / "data" / "server.log");
  // The grandchild is forked only because FAKE_BACKEND_GRANDCHILD was set above.
  ASSERT_TRUE(report.contains("grandchild"));
  const pid_t pid = child->pid();
  const pid_t grandchild = report["grandchild"];
  ASSERT_TRUE(pid_alive(grandchild));

  // No record path is given, so stop removes no note.
  BackendProcess state(std::move(child));
  EXPECT_TRUE(state.holds_child());
  state.stop();
  EXPECT_FALSE(state.holds_child());

  // The child was reaped by the stop: its pid no longer exists at all.
  errno = 0;
  // errno is cleared first, so ESRCH afterwards comes from this kill and shows the pid is gone
  // entirely, not merely a zombie.
  EXPECT_FALSE(pid_alive(pid));
  EXPECT_EQ(errno, ESRCH) << "the backend was not reaped";
  // The grandchild was asked to end with the group and handed to us to reap.
  const auto status = reap_with_limit(grandchild);
  ASSERT_TRUE(status) << "the grandchild outlived the stop";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
  EXPECT_FALSE(probe_loopback_port(kBackendPort));

  // A second stop finds child_ empty and returns without doing anything.
  state.stop();  // a second stop finds nothing to do
}

TEST_F(BackendProcessTest, KilledShellTakesTheBackendAndItsDescendantsWithIt) {
  const fs::path server = development_server();
  const BackendSearch search = development_search(server);
  // Agent sessions: one in the backend's group, one in a session of its own.
  environment_.push_back("FAKE_BACKEND_GRANDCHILD=1");
  environment_.push_back("FAKE_BACKEND_SESSION_GRANDCHILD=1");
  int pipe_ends[2];
  // The forked process sends the backend pid back through this pipe.
  ASSERT_EQ(::pipe(pipe_ends), 0);
  UniqueFd pid_read(pipe_ends[0]), pid_write(pipe_ends[1]);

  const pid_t shell = ::fork();
  ASSERT_GE(shell, 0);
  // The forked process starts the backend and then waits in pause until it is killed, so it never
  // returns into the test framework.
  if (shell == 0) {
    // Plays a shell that starts the backend and then gets killed.
    auto child = launch_backend(search, environment_);
    // -1 when no backend started; the parent's ASSERT_GT then fails.
    const pid_t pid = child ? child->pid() : -1;
    (void)!::write(pid_write.get(), &pid, sizeof pid);
    for (;;) ::pause();
  }
  watchdog_.guard(shell);
  // The parent closes its write end, so the read ends with EOF instead of hanging if the forked
  // process dies before writing.
  pid_write.reset();
  pid_t backend = -1;
  // Exactly one pid_t must arrive; a short read or EOF fails the test.
  ASSERT_EQ(::read(pid_read.get(), &backend, sizeof backend), static_cast<ssize_t>(sizeof backend));
  ASSERT_GT(backend, 0) << "the stand-in shell started no backend";
  groups_.insert(backend);
  watchdog_.guard(backend);
  const auto report = wait_for_report(server / "data" / "server.log");
  const pid_t grandchild = report.value("grandchild", 0);
  const pid_t session_grandchild = report.value("sessionGrandchild", 0);
  ASSERT_GT(grandchild, 0);
  ASSERT_GT(session_grandchild, 0);
  // The session grandchild is outside the backend's group, so it is added to TearDown's kill list
  // by its own pid.
  groups_.insert(session_grandchild);

  // SIGKILL gives the forked process no chance to stop the backend itself, so whatever ends the
  // backend must already be arranged at launch.
  ASSERT_EQ(::kill(shell, SIGKILL), 0);
  ASSERT_TRUE(reap_with_limit(shell));
  const auto status = reap_with_limit(backend);
  ASSERT_TRUE(status) << "the backend outlived the killed shell";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM)
      << "the backend is asked to end, so it can finish its writes";
  // The descendants come to this test (a subreaper) as they end.
  EXPECT_TRUE(reap_with_limit(grandchild)) << "a descendant in the group outlived the shell";
  EXPECT_TRUE(reap_with_limit(session_grandchild))
      << "a descendant in a session of its own outlived the shell";
}

TEST_F(BackendProcessTest, SomethingOnThePortMeansNoChildAndItSurvivesTheStop) {
  // Another program answers on the port: a listener started by hand.
  const std::string script = "require('net').createServer(s => s.end()).listen(4317, '127.0.0.1')";
  const char* argv[] = {node_.c_str(), "-e", script.c_str(), nullptr};
  pid_t listener = -1;
  ASSERT_EQ(
      ::posix_spawn(&listener, node_.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ),
      0);
  groups_.insert(listener);
  watchdog_.guard(listener);
  // Waits until the listener is bound, so the launch sees the port taken.
  ASSERT_TRUE(wait_until([] { return probe_loopback_port(kBackendPort); }));

  // start returns nothing here, so the BackendProcess holds no child.
  BackendProcess state(start(development_search(development_server())));
  EXPECT_FALSE(state.holds_child());
  // A taken port is reported as no error.
  EXPECT_TRUE(log_.empty());
  // A stop with no child must leave the other program running.
  state.stop();

  EXPECT_TRUE(pid_alive(listener));
  EXPECT_TRUE(probe_loopback_port(kBackendPort));
  ::kill(listener, SIGKILL);
  EXPECT_TRUE(reap_with_limit(listener));
}

TEST_F(BackendProcessTest, NodeMissingFromPathStartsNothingAndLogsTheError) {
  const fs::path server = development_server();
  // Every PATH entry is replaced by one naming a folder never created, so node cannot be found.
  std::erase_if(environment_, [](const std::string& e) { return e.starts_with("PATH="); });
  environment_.push_back("PATH=" + (root_ / "empty-bin").string());

  BackendProcess state(start(development_search(server)));
  EXPECT_FALSE(state.holds_child());
  EXPECT_EQ(log_, (std::vector<LogRecord>{{LogLevel::kError, "app_lib",
                                           "no se pudo arrancar el backend con node: No such "
                                           "file or directory"}}));
  state.stop();
}

TEST_F(BackendProcessTest, ExecFailureInTheChildIsReportedAsAStartFailure) {
  // The packaged "node" exists but cannot be executed: the error comes from
  // the child's exec and must still reach the log, with no child kept.
  BackendSearch search = packaged_search();
  const fs::path fake_node = root_ / "install" / "server" / kNodeExecutable;
  fs::remove(fake_node);
  // A file that begins like an executable but is not one, so exec fails with the "Exec format
  // error" the message check expects.
  write_file(fake_node,
             "\x7f"
             "ELF not really");
  // The owner has execute permission, so the failure comes from exec itself rather than from a
  // permission check.
  fs::permissions(fake_node, fs::perms::owner_all);

  auto child = start(search);
  EXPECT_FALSE(child);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].level, LogLevel::kError);
  EXPECT_EQ(log_[0].message,
            "no se pudo arrancar el backend con " + fake_node.string() + ": Exec format error");
  // waitpid returning -1 shows no child, running or ended, was left unreaped.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a failed start left a child behind";
}

}  // namespace
}  // namespace niral::shell
