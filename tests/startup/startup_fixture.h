// What the desktop start-up tests share: a scratch folder per test, processes
// started in groups of their own (and ended with the test), the test build's
// report, the stand-in backend and bounded waits.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/backend_launch.h"
#include "shell/backend_probe.h"
#include "shell/process_group.h"
#include "tests/support/read_file.h"

extern char** environ;

namespace niral::startup_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

inline constexpr const char* kTitle = "NIRAL by Velkop";
// Every wait is bounded, so a broken start-up fails the test instead of hanging it.
inline constexpr auto kStartLimit = 60s;
inline constexpr auto kExitLimit = 20s;

using niral::test_support::read_file;

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

template <class Predicate>
inline bool wait_until(Predicate ready, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return ready();
}

// Standard output of a shell command (test-made commands only).
inline std::string capture(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    std::array<char, 4096> buffer;
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
      output.append(buffer.data(), got);
    }
    ::pclose(pipe);
  }
  return output;
}

inline std::optional<int> number_after(const std::string& text, const std::string& pattern) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(pattern))) return std::nullopt;
  return std::stoi(match[1]);
}

inline bool process_alive(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const auto parsed = niral::shell::parse_process_stat(stat);
  return parsed && parsed->state != 'Z' && parsed->state != 'X';
}

// The NUL-separated entries of a /proc file.
inline std::vector<std::string> proc_entries(pid_t pid, const std::string& file) {
  const std::string raw = read_file("/proc/" + std::to_string(pid) + "/" + file);
  std::vector<std::string> entries;
  std::size_t start = 0;
  for (std::size_t end; (end = raw.find('\0', start)) != std::string::npos; start = end + 1) {
    entries.push_back(raw.substr(start, end - start));
  }
  return entries;
}

inline std::vector<std::string> command_line_of(pid_t pid) { return proc_entries(pid, "cmdline"); }

// The "NAME=value" entries a process started with.
inline std::set<std::string> environment_of(pid_t pid) {
  const auto entries = proc_entries(pid, "environ");
  return {entries.begin(), entries.end()};
}

// The processes whose parent is `parent` and whose command name (as the
// kernel keeps it, cut at 15 characters) is `name`.
inline std::vector<pid_t> children_named(pid_t parent, const std::string& name) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string id = entry.path().filename().string();
    if (id.empty() || !std::isdigit(static_cast<unsigned char>(id.front()))) continue;
    const std::string stat = read_file(entry.path() / "stat");
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && stat.substr(open + 1, close - open - 1) == name) {
      found.push_back(static_cast<pid_t>(std::stoi(id)));
    }
  }
  return found;
}

// The names of a process's threads, as the kernel keeps them (at most 15
// characters each).
inline std::vector<std::string> thread_names(pid_t pid) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& task :
       fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", error)) {
    std::string name = read_file(task.path() / "comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    names.push_back(std::move(name));
  }
  return names;
}

// The console lines a page noted (see page_probe.js), less the notice the
// scene's rendering library gives about a clock of its own on every start.
inline json console_lines(const json& page) {
  json lines = json::array();
  for (const auto& line : page.value("console", json::array())) {
    if (!line.get<std::string>().starts_with("warn THREE.Clock: ")) lines.push_back(line);
  }
  return lines;
}

// The window that has the focus, as the window manager says.
inline std::string active_window() {
  const auto ids = lines_of(capture("xdotool getactivewindow"));
  return ids.empty() ? std::string() : ids.front();
}

inline std::string find_program_window() {
  const auto ids = lines_of(capture("xdotool search --onlyvisible --name '^NIRAL by Velkop$'"));
  return ids.empty() ? std::string() : ids.front();
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A restarted instance is started by the old one, which then exits: as a
    // subreaper the test becomes its parent and can see how it ends.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    char pattern[] = "/tmp/niral-startup.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    ASSERT_FALSE(niral::shell::probe_loopback_port(niral::shell::kBackendPort))
        << "something already listens on 127.0.0.1:4317; these tests need the port to themselves";
  }

  void TearDown() override {
    for (const pid_t group : groups_) ::kill(-group, SIGKILL);
    for (const pid_t pid : backends_) ::kill(pid, SIGKILL);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }

  // Starts `argv` in a process group of its own with the test's environment
  // plus `extra` ("NAME=value"), its output in files under the scratch folder.
  pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
              const std::string& name, const fs::path& cwd = {}) {
    const auto name_of = [](const std::string& variable) {
      return variable.substr(0, variable.find('='));
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string inherited = *entry;
      if (std::none_of(extra.begin(), extra.end(),
                       [&](const std::string& v) { return name_of(v) == name_of(inherited); })) {
        environment.push_back(inherited);
      }
    }
    for (const auto& variable : extra) environment.push_back(variable);
    const auto c_strings = [](std::vector<std::string>& texts) {
      std::vector<char*> pointers;
      for (auto& text : texts) pointers.push_back(text.data());
      pointers.push_back(nullptr);
      return pointers;
    };
    std::vector<std::string> arguments = argv;
    const auto c_argv = c_strings(arguments);
    const auto c_envp = c_strings(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const std::string out = (scratch_ / (name + ".out")).string();
    const std::string err = (scratch_ / (name + ".err")).string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int error =
        ::posix_spawn(&pid, c_argv[0], &actions, &attributes, c_argv.data(), c_envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return -1;
    groups_.push_back(pid);
    return pid;
  }

  // The exit code (128 + signal for a signal), or nothing within the limit.
  static std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds limit) {
    int status = 0;
    if (!wait_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit)) {
      return std::nullopt;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::vector<json> report() const {
    std::vector<json> lines;
    for (const auto& line : lines_of(read_file(report_path()))) {
      lines.push_back(json::parse(line, nullptr, false));
    }
    return lines;
  }

  // The first report line that `matches`, waiting for it within `limit`.
  std::optional<json> wait_for_report(const std::function<bool(const json&)>& matches,
                                      std::chrono::milliseconds limit = kStartLimit) const {
    std::optional<json> found;
    wait_until(
        [&] {
          for (const auto& line : report()) {
            if (matches(line)) {
              found = line;
              return true;
            }
          }
          return false;
        },
        limit);
    return found;
  }

  static std::function<bool(const json&)> event(const std::string& name,
                                                std::optional<pid_t> pid = std::nullopt) {
    return [name, pid](const json& line) {
      return line.value("event", "") == name && (!pid || line.value("pid", 0) == *pid);
    };
  }

  // Every source the page's chip showed, in order, as the page itself noted
  // them (in the latest report of instance `pid`).
  std::vector<std::string> sources_shown(pid_t pid) const {
    std::vector<std::string> sources;
    for (const auto& line : report()) {
      if (event("page", pid)(line)) sources = line["page"].value("sources", sources);
    }
    return sources;
  }

  // The test build's report, and a backend folder without a backend in it.
  std::vector<std::string> probe_environment() const {
    return {"NIRAL_TEST_REPORT=" + report_path().string(),
            "CALVORNA_SERVER_DIR=" + (scratch_ / "sin-backend").string()};
  }

  // A development backend tree whose entry script is the stand-in backend,
  // which reports itself in "server.log" and forks a long-lived grandchild.
  std::vector<std::string> fake_backend_environment() {
    const fs::path server = scratch_ / "server";
    fs::create_directories(server / "src");
    fs::copy_file(NIRAL_FAKE_BACKEND, server / "src" / "index.ts");
    return {"CALVORNA_SERVER_DIR=" + server.string(), "FAKE_BACKEND_GRANDCHILD=1"};
  }

  // The stand-in backend's own report from "server.log", once it is there.
  std::optional<json> wait_for_backend_report(std::chrono::milliseconds limit = kStartLimit) {
    const fs::path log = scratch_ / "server" / "data" / "server.log";
    std::optional<json> found;
    wait_until(
        [&] {
          for (const auto& line : lines_of(read_file(log))) {
            if (line.starts_with("report ")) {
              found = json::parse(line.substr(7), nullptr, false);
              return true;
            }
          }
          return false;
        },
        limit);
    if (found) {
      backends_.push_back(found->value("pid", 0));
      if (found->contains("grandchild")) backends_.push_back(found->value("grandchild", 0));
    }
    return found;
  }

  // Closes the program's window the way a user does, with the window
  // manager's close key, until `pid` has exited.
  std::optional<int> close_window_and_wait(pid_t pid) {
    std::optional<int> code;
    wait_until(
        [&] {
          // The key goes through the X server's input path (not sent to the
          // window), so the window manager's Alt+F4 binding sees it.
          ::system(
              "xdotool search --onlyvisible --name '^NIRAL by Velkop$' windowactivate --sync"
              " >/dev/null 2>&1 && xdotool key alt+F4 >/dev/null 2>&1");
          code = wait_for_exit(pid, 500ms);
          return code.has_value();
        },
        kExitLimit);
    return code;
  }

  // What the page of instance `pid` showed last, as the test build reported it.
  json latest_page(pid_t pid) const {
    json page;
    for (const auto& line : report()) {
      if (event("page", pid)(line)) page = line["page"];
    }
    return page;
  }

  // The latest page of instance `pid` once it satisfies `holds`, waiting for it within `limit`.
  std::optional<json> wait_for_page(pid_t pid, const std::function<bool(const json&)>& holds,
                                    std::chrono::milliseconds limit = kStartLimit) const {
    std::optional<json> found;
    wait_until(
        [&] {
          const json page = latest_page(pid);
          if (!page.is_object() || !holds(page)) return false;
          found = page;
          return true;
        },
        limit);
    return found;
  }

  // Has the test build run `script` (the body of an async function) in the
  // page of "main", its confirm dialogs answered with `dialogs` in turn, and
  // gives the step's report line: {"result": …} or {"error": …}. The program
  // must run with NIRAL_TEST_STEPS=steps_path().
  std::optional<json> run_step(const std::string& script, const std::vector<bool>& dialogs = {}) {
    const int number = ++steps_taken_;
    fs::create_directories(steps_path());
    const fs::path file = steps_path() / (std::to_string(number) + ".json");
    const fs::path draft = steps_path() / "borrador";
    std::ofstream(draft) << json{{"script", script}, {"dialogs", dialogs}}.dump();
    fs::rename(draft, file);
    return wait_for_report([number](const json& line) {
      return line.value("event", "") == "step" && line.value("step", 0) == number;
    });
  }

  // Every dialog the pages showed, answered by the test build, in order.
  std::vector<json> dialogs_shown() const {
    std::vector<json> shown;
    for (const auto& line : report()) {
      if (event("dialog")(line)) shown.push_back(line);
    }
    return shown;
  }

  fs::path report_path() const { return scratch_ / "report.jsonl"; }
  fs::path steps_path() const { return scratch_ / "steps"; }

  fs::path scratch_;
  std::vector<pid_t> groups_;
  std::vector<pid_t> backends_;
  int steps_taken_ = 0;
};

}  // namespace niral::startup_test
