// The program's start-up and end on a virtual display with a window manager
// (run through tests/desktop/run-under-xvfb.sh): the window it opens, what the
// page shows with and without a backend, how the process ends and restarts,
// and what becomes of the backend child. Most cases run the test build of the
// entry, which reports what the page shows; the backend-child cases run
// `niral` itself.
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "platform/software_gl.h"
#include "tests/startup/startup_fixture.h"

namespace {

using namespace niral::startup_test;
using niral::test_support::read_file;

// The window the program opened, as the X server and the window manager see it.
struct WindowFacts {
  // X window id as text, passed unchanged to `xwininfo -id` and `xprop -id`.
  std::string id;
  // Client-area geometry in root coordinates; each field stays -1 when its line is missing from
  // the `xwininfo` output.
  int x = 0, y = 0, width = 0, height = 0;
  // Filled from `_NET_FRAME_EXTENTS` in that order, and left at zeros until the window manager
  // sets the property, so `frame[2] > 0` tells that the window has been framed.
  std::array<int, 4> frame{};  // decorations: left, right, top, bottom
  // Empty when `WM_NORMAL_HINTS` carries no "minimum size" line, so a comparison with a number
  // fails rather than matching a default.
  std::optional<int> min_width, min_height;
  // Root window size, used to measure the margins around the decorated window when checking that
  // it is centred.
  int screen_width = 0, screen_height = 0;
};

// Runs three X queries per call, so callers inside `wait_until` loops get a fresh sample on every
// poll.
WindowFacts window_facts(const std::string& id) {
  WindowFacts facts;
  facts.id = id;
  const std::string info = capture("xwininfo -id " + id);
  // Absolute positions can be negative for windows partly off screen, hence the optional minus
  // sign.
  facts.x = number_after(info, R"(Absolute upper-left X:\s+(-?\d+))").value_or(-1);
  facts.y = number_after(info, R"(Absolute upper-left Y:\s+(-?\d+))").value_or(-1);
  // The first "Width:" line in the output is taken; `Height:` is read the same way.
  facts.width = number_after(info, R"(Width:\s+(\d+))").value_or(-1);
  facts.height = number_after(info, R"(Height:\s+(\d+))").value_or(-1);
  const std::string hints = capture("xprop -id " + id + " WM_NORMAL_HINTS");
  std::smatch match;
  // Reads the minimum size from the size hints; the two captured groups are width, then height.
  if (std::regex_search(hints, match, std::regex(R"(minimum size: (\d+) by (\d+))"))) {
    facts.min_width = std::stoi(match[1]);
    facts.min_height = std::stoi(match[2]);
  }
  const std::string extents = capture("xprop -id " + id + " _NET_FRAME_EXTENTS");
  // Matches the four numbers after "= "; capture groups 1 to 4 map to `frame[0..3]`.
  if (std::regex_search(extents, match, std::regex(R"(= (\d+), (\d+), (\d+), (\d+))"))) {
    for (int i = 0; i < 4; ++i) facts.frame[i] = std::stoi(match[i + 1]);
  }
  // The root window's width and height bound the screen for the margin checks.
  const std::string root = capture("xwininfo -root");
  facts.screen_width = number_after(root, R"(Width:\s+(\d+))").value_or(-1);
  facts.screen_height = number_after(root, R"(Height:\s+(\d+))").value_or(-1);
  return facts;
}

// `NIRAL_TEST_FATAL_CONTEXT=1` makes the probe's application context fail on purpose; the process
// must end with code 101 before the loop reports anything or any window exists.
TEST_F(StartupTest, FatalContextErrorEndsTheProcessWith101AndOneLineBeforeAnyWindow) {
  auto environment = probe_environment();
  environment.push_back("NIRAL_TEST_FATAL_CONTEXT=1");
  const pid_t pid = spawn({NIRAL_STARTUP_PROBE}, environment, "probe");
  ASSERT_GT(pid, 0);

  // 101 separates this fatal path from a normal exit (0) and a lost display (1).
  EXPECT_EQ(wait_for_exit(pid, kExitLimit), 101);
  const auto errors = lines_of(read_file(scratch_ / "probe.err"));
  // Exactly one stderr line: the error is reported once, not once per layer that sees it.
  ASSERT_EQ(errors.size(), 1u) << read_file(scratch_ / "probe.err");
  EXPECT_NE(errors[0].find("application context failed with a fatal error"), std::string::npos)
      << errors[0];
  // The injected error's own text must appear in that line, after the generic prefix.
  EXPECT_NE(errors[0].find("fallo provocado por la prueba"), std::string::npos) << errors[0];
  // An empty report means no event, not even "ready", was written.
  EXPECT_TRUE(report().empty()) << "the loop never became ready: " << read_file(report_path());
  EXPECT_EQ(find_program_window(), "") << "no window may exist";
}

// Without a backend on the port and without backend files, the probe opens one window and the page
// shows "connecting" first, then the simulator.
TEST_F(StartupTest, WithoutBackendTheWindowOpensCentredAndThePageFallsBackToTheSimulator) {
  const pid_t pid = spawn({NIRAL_STARTUP_PROBE}, probe_environment(), "probe");
  ASSERT_GT(pid, 0);

  // The "ready" event lists the names of the open windows and whether the shell started a backend
  // child.
  const auto ready = wait_for_report(event("ready"));
  ASSERT_TRUE(ready) << "no Ready; stderr: " << read_file(scratch_ / "probe.err");
  EXPECT_EQ((*ready)["windows"], json::array({"main"}));
  EXPECT_EQ((*ready)["backendChild"], false) << "no backend files, so no child";

  std::string id;
  // The assignment inside the lambda keeps the found id for the later queries.
  ASSERT_TRUE(wait_until([&] { return !(id = find_program_window()).empty(); }, kStartLimit))
      << "no visible window titled \"" << kTitle << "\"";
  // The window manager has placed and decorated it once the frame extents are set.
  WindowFacts facts;
  // Polls until the top decoration is non-zero; `facts` keeps the last sample, taken after
  // framing.
  ASSERT_TRUE(wait_until(
      [&] {
        facts = window_facts(id);
        return facts.frame[2] > 0;
      },
      10s))
      << "the window manager never framed the window";
  // Expected default size 1440x900 with a minimum of 960x640, as the window manager reports them.
  EXPECT_EQ(facts.width, 1440);
  EXPECT_EQ(facts.height, 900);
  EXPECT_EQ(facts.min_width, 960);
  EXPECT_EQ(facts.min_height, 640);
  {
    // Centred: the margins around the decorated window are equal on both
    // sides, give or take the decorations themselves.
    const auto [left, right, top, bottom] = facts.frame;
    // Margins around the decorated window. Example: screen 1920 wide, x 242, frame left 2, right 2
    // and width 1440 give left 240 and right 1920-(242+1440+2)=236; the difference of 4 is within
    // left+right=4.
    const int margin_left = facts.x - left;
    const int margin_right = facts.screen_width - (facts.x + facts.width + right);
    const int margin_top = facts.y - top;
    const int margin_bottom = facts.screen_height - (facts.y + facts.height + bottom);
    // The tolerance is the total decoration size on that axis, because placement may centre the
    // client area rather than the frame.
    EXPECT_LE(std::abs(margin_left - margin_right), left + right)
        << "left " << margin_left << ", right " << margin_right;
    EXPECT_LE(std::abs(margin_top - margin_bottom), top + bottom)
        << "top " << margin_top << ", bottom " << margin_bottom;
    // Both margins positive: the window is not pinned to the top-left corner.
    EXPECT_GT(margin_left, 0);
    EXPECT_GT(margin_top, 0);
  }

  // "settled" marks the point where the page has finished picking its data source.
  const auto settled = wait_for_report(event("settled"));
  ASSERT_TRUE(settled) << "the page never settled: " << read_file(report_path());
  // `sources_shown` yields the sources in the order the page showed them; a direct jump to "sim"
  // would miss the connecting state.
  EXPECT_EQ(sources_shown(pid), (std::vector<std::string>{"connecting", "sim"}))
      << "the chip first says it is connecting, then falls back to the simulator";
  // Waits for the page line whose source is "sim"; earlier page lines still say "connecting".
  const auto last_page = wait_for_report(
      [&](const json& line) { return event("page")(line) && line["page"]["source"] == "sim"; });
  ASSERT_TRUE(last_page);
  EXPECT_EQ((*last_page)["page"]["label"], "Simulador");
  EXPECT_EQ((*last_page)["page"]["title"], kTitle);
  EXPECT_EQ((*last_page)["page"]["shellLabel"], "main");
  EXPECT_EQ((*last_page)["page"]["canvas"], true);
  // The webview hides the renderer from pages; the shell tells the page
  // whether GL is drawn by the processor, and there the view drops
  // multisampling.
  const bool software_gl =
      niral::platform::gl_drawn_by_processor(niral::platform::current_gl_surroundings());
  // Waits for a page line that carries a boolean `antialias`; earlier lines may lack the field.
  const auto drawn = wait_for_report([](const json& line) {
    return event("page")(line) && line["page"]["antialias"].is_boolean();
  });
  ASSERT_TRUE(drawn) << "the page never told how its canvas draws";
  // Multisampling is on exactly when GL is not software-drawn.
  EXPECT_EQ((*drawn)["page"]["antialias"], !software_gl)
      << (software_gl ? "software GL here" : "a GPU here");
  // There the web process paints pages on the processor rather than through GL.
  const auto web_processes = children_named(pid, "WebKitWebProces");
  ASSERT_FALSE(web_processes.empty()) << "no web process under the program";
  // The CPU-painting variable set to 1 must be in the web process environment exactly when GL is
  // software-drawn.
  const std::string painting = std::string(niral::platform::kCpuPaintingVariable) + "=1";
  EXPECT_EQ(environment_of(web_processes.front()).contains(painting), software_gl)
      << (software_gl ? "software GL here" : "a GPU here");
  // and composes no layers through GL: it runs no compositor thread.
  const auto threads = thread_names(web_processes.front());
  // A thread whose name contains "Compositor" means the web process composes layers through GL.
  const bool composes = std::ranges::any_of(threads, [](const std::string& name) {
    return name.find("Compositor") != std::string::npos;
  });
  EXPECT_EQ(composes, !software_gl) << (software_gl ? "software GL here" : "a GPU here");

  // A picture to look at: the building under the top bar. Taken once the
  // simulated staff had a moment to sit down.
  std::this_thread::sleep_for(1500ms);
  fs::create_directories(NIRAL_SCREENSHOT_DIR);
  const fs::path shot = fs::path(NIRAL_SCREENSHOT_DIR) / "startup-simulador.png";
  // `import -window root` captures the whole virtual screen; a non-zero status fails the test
  // before the colour count.
  ASSERT_EQ(::system(("import -window root '" + shot.string() + "'").c_str()), 0);
  // Below the top bar the window holds the drawn building, not a blank page.
  const std::string body_region = std::to_string(facts.width) + "x" +
                                  std::to_string(facts.height - 120) + "+" +
                                  std::to_string(facts.x) + "+" + std::to_string(facts.y + 120);
  // `%k` prints the number of distinct colours in the cropped region.
  const std::string colours =
      capture("convert '" + shot.string() + "' -crop " + body_region + " +repage -format %k info:");
  // More than 200 distinct colours separates a drawn scene from a blank or single-colour page.
  EXPECT_GT(std::atoi(colours.c_str()), 200) << "colours below the top bar: " << colours;

  // A window manager honours the minimum size: a request for less gives the minimum.
  ::system(("xdotool windowsize " + id + " 400 300").c_str());
  // Any change from 1440 shows the request was handled; the clamped size is checked next.
  ASSERT_TRUE(wait_until([&] { return window_facts(id).width != 1440; }, 10s))
      << "the window manager ignored the resize";
  const WindowFacts shrunk = window_facts(id);
  // The clamped size equals the minimum from the hints, 960x640.
  EXPECT_EQ(shrunk.width, 960);
  EXPECT_EQ(shrunk.height, 640);

  // Closing the only window must end the process with code 0.
  EXPECT_EQ(close_window_and_wait(pid), 0) << "closing the last window ends the process cleanly";
  // The "exit" event follows within a second of the process ending.
  EXPECT_TRUE(wait_for_report(event("exit"), 1s));
}

// Killing the web process makes the shell reload the page once in a new process; a second death
// soon after stops the reloading but keeps the window and process.
TEST_F(StartupTest, APageWhoseWebProcessDiesIsLoadedAgainOnceInANewOne) {
  const pid_t pid = spawn({NIRAL_STARTUP_PROBE}, probe_environment(), "probe");
  ASSERT_GT(pid, 0);
  // Rereads stderr on each call so failure messages show the latest output.
  const auto errors = [&] { return read_file(scratch_ / "probe.err"); };
  ASSERT_TRUE(wait_for_report(event("settled"))) << errors();
  // The first page running the simulator is the reference for "a later page".
  const auto first = wait_for_page(pid, [](const json& page) { return page["source"] == "sim"; });
  ASSERT_TRUE(first);
  // A later page than `earlier`: loaded, or (`drawn`) running the simulator
  // and drawn.
  const auto loaded_after = [&](const json& earlier, bool drawn = true) {
    return [origin = earlier["timeOrigin"].get<double>(), drawn](const json& page) {
      return page["timeOrigin"].get<double>() > origin &&
             (!drawn || (page["source"] == "sim" && !page["firstFrameAt"].is_null()));
    };
  };
  // Counts occurrences of `text` in stderr; the search resumes one character past each hit.
  const auto times_in_errors = [&](const std::string& text) {
    const std::string all = read_file(scratch_ / "probe.err");
    size_t count = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++count;
    return count;
  };
  // Kills every web process under the program with SIGKILL and returns their ids for later
  // comparison.
  const auto kill_web_processes = [&] {
    const auto processes = children_named(pid, "WebKitWebProces");
    for (const pid_t process : processes) ::kill(process, SIGKILL);
    return processes;
  };

  // The first kill must find at least one web process, or the rest of the test proves nothing.
  const auto killed = kill_web_processes();
  ASSERT_FALSE(killed.empty()) << "no web process under the program";
  // A page with a later time origin that has drawn a frame shows the reload completed.
  const auto second = wait_for_page(pid, loaded_after(*first));
  ASSERT_TRUE(second) << "the page never came back: " << errors();
  // None of the current web processes may be one that was killed.
  for (const pid_t process : children_named(pid, "WebKitWebProces")) {
    EXPECT_EQ(std::count(killed.begin(), killed.end(), process), 0)
        << "the page runs in a new process";
  }
  // The shell logs the crash and the reload on stderr.
  EXPECT_NE(errors().find("niral: the page of window main crashed; loading it again"),
            std::string::npos);

  // Dying again soon after: the page is not loaded over and over, the window
  // stays. "Soon" counts ten seconds from the end of the reload, and a loaded
  // machine may take longer than that to draw the page's first frame: then
  // this death is a new one and the page comes back once more, and that
  // page is killed as soon as its script runs, well within the ten seconds.
  const std::string reloading = "niral: the page of window main crashed; loading it again";
  // Fragment of the log line written when the shell stops reloading.
  const std::string gave_up = "crashed again soon after";
  // Second kill, soon after the reload.
  ASSERT_FALSE(kill_web_processes().empty());
  // Either the shell gives up once, or a slow first frame made this death count as new and a
  // second reload is logged.
  ASSERT_TRUE(wait_until(
      [&] { return times_in_errors(gave_up) == 1 || times_in_errors(reloading) == 2; }, 10s))
      << errors();
  // `last` tracks the newest page seen, so the final check can tell whether yet another page
  // loaded.
  json last = *second;
  // No give-up line means the second death was treated as new: the page comes back once more and
  // must be killed again.
  if (times_in_errors(gave_up) == 0) {
    // `drawn` is false because this page is killed as soon as its script runs, possibly before any
    // frame.
    const auto third = wait_for_page(pid, loaded_after(*second, false));
    ASSERT_TRUE(third) << "the page never came back: " << errors();
    last = *third;
    ASSERT_FALSE(kill_web_processes().empty());
    // This third death falls within the ten-second window, so the shell must give up now.
    ASSERT_TRUE(wait_until([&] { return times_in_errors(gave_up) == 1; }, 10s)) << errors();
  }
  // Two seconds in which an unwanted reload would show up as a newer page.
  std::this_thread::sleep_for(2s);
  // The latest page must not be later than `last`: no reload after giving up.
  EXPECT_FALSE(loaded_after(last, false)(latest_page(pid)));
  // Exactly one give-up line, not one per death.
  EXPECT_EQ(times_in_errors(gave_up), 1u);
  // Giving up on the page does not end the process.
  EXPECT_TRUE(process_alive(pid));

  EXPECT_EQ(close_window_and_wait(pid), 0);
}

// A backend already listening on port 4317 is used by the page and left running when the shell
// closes.
TEST_F(StartupTest, WithTestBackendThePageLinksToItAndTheShellLeavesItRunning) {
  // Starts the test backend with Node and the tsx loader from the project directory, so the
  // relative script path resolves.
  const pid_t backend =
      spawn({"/usr/bin/env", "node", "--import", "tsx", "tests/backend/serve.ts", "--port", "4317"},
            {}, "backend", NIRAL_PROJECT_DIR);
  ASSERT_GT(backend, 0);
  ASSERT_TRUE(wait_until(
      [&] {
        // The backend writes `"listening"` with its quotes, as in JSON, once it accepts
        // connections.
        return read_file(scratch_ / "backend.out").find("\"listening\"") != std::string::npos;
      },
      kStartLimit))
      << "the test backend did not start: " << read_file(scratch_ / "backend.err");

  const pid_t pid = spawn({NIRAL_STARTUP_PROBE}, probe_environment(), "probe");
  ASSERT_GT(pid, 0);
  const auto ready = wait_for_report(event("ready"));
  ASSERT_TRUE(ready) << "no Ready; stderr: " << read_file(scratch_ / "probe.err");
  // Something already answers on the port, so the shell starts no backend child.
  EXPECT_EQ((*ready)["backendChild"], false) << "something answers on the port: start none";

  ASSERT_TRUE(wait_for_report(event("settled"))) << read_file(report_path());
  // The page goes from "connecting" straight to "server"; the simulator must never appear.
  EXPECT_EQ(sources_shown(pid), (std::vector<std::string>{"connecting", "server"}))
      << "linked to the backend, never the simulator";
  const auto linked = wait_for_report(
      [&](const json& line) { return event("page")(line) && line["page"]["source"] == "server"; });
  ASSERT_TRUE(linked);
  // The label the page shows when linked to a real backend.
  EXPECT_EQ((*linked)["page"]["label"], "Agentes reales");

  EXPECT_EQ(close_window_and_wait(pid), 0);
  // The shell did not start this backend, so its exit must not stop it.
  EXPECT_TRUE(process_alive(backend)) << "a backend the shell did not start is not its to stop";
  ::kill(backend, SIGTERM);
  // SIGTERM ends the test backend with code 0, which also cleans up for later tests.
  EXPECT_EQ(wait_for_exit(backend, kExitLimit), 0);
}

// How the program is ended; every way goes through the event loop's Exit.
struct Ending {
  // Suffix of the generated test name, one per way of ending.
  const char* name;
  // Signal sent to the program; 0 selects closing the window instead.
  int signal;  // 0: the user closes the window
};

// Runs the test below once for each `Ending` value.
class StartupBackendEndsWithTheShell : public StartupTest,
                                       public ::testing::WithParamInterface<Ending> {};

// The real program starts a backend in a process group of its own; every way of ending must leave
// code 0 and no live member of that group or its grandchild.
TEST_P(StartupBackendEndsWithTheShell, ExitCodeZeroAndNoBackendProcessLeft) {
  const pid_t pid = spawn({NIRAL_PROGRAM}, fake_backend_environment(), "niral");
  ASSERT_GT(pid, 0);
  // The report carries the backend's pid, pgid and the pid of a grandchild it started.
  const auto backend = wait_for_backend_report();
  ASSERT_TRUE(backend) << "the program started no backend (something else on 127.0.0.1:4317: "
                       << niral::shell::probe_loopback_port(niral::shell::kBackendPort)
                       << "); stderr: " << read_file(scratch_ / "niral.err");
  // Kept before ending, because the checks after exit have only the group id to go on.
  const pid_t group = (*backend)["pgid"];
  // Group id equal to the pid means the backend leads its own group, so the shell can signal the
  // whole group at once.
  EXPECT_EQ(group, (*backend)["pid"].get<pid_t>()) << "the backend leads a group of its own";
  // The grandchild stands for the agent sessions the backend starts; it must be alive before
  // ending.
  ASSERT_TRUE(backend->contains("grandchild"));
  EXPECT_TRUE(process_alive((*backend)["grandchild"]));
  // Waits for the window so that the ending goes through a fully started event loop.
  ASSERT_TRUE(wait_until([&] { return !find_program_window().empty(); }, kStartLimit));

  std::optional<int> code;
  // Signal 0 means closing the window; otherwise the signal is sent to the program.
  if (GetParam().signal == 0) {
    code = close_window_and_wait(pid);
  } else {
    ::kill(pid, GetParam().signal);
    code = wait_for_exit(pid, kExitLimit);
  }
  EXPECT_EQ(code, 0);
  // No live process left in the backend's group after the shell exits.
  EXPECT_FALSE(niral::shell::process_group_has_live_member(group))
      << "the backend and the agent sessions it started end with the shell";
  EXPECT_FALSE(process_alive((*backend)["grandchild"]));
}

// Four endings: window close, SIGTERM, SIGINT and SIGHUP, each named after `Ending::name`.
INSTANTIATE_TEST_SUITE_P(Endings, StartupBackendEndsWithTheShell,
                         ::testing::Values(Ending{"closingTheWindow", 0},
                                           Ending{"sigterm", SIGTERM}, Ending{"sigint", SIGINT},
                                           Ending{"sighup", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// A restart requested from the page ends the old instance through its Exit path, stops its
// backend, and starts a new one with the same arguments.
TEST_F(StartupTest, RestartFromThePageStartsTheSameCommandLineAfterTheOldBackendIsGone) {
  // Arguments that the toolkit would act on if anything read them: the
  // window could not open on a display that does not exist.
  const std::vector<std::string> command = {NIRAL_STARTUP_PROBE, "--display=:4999", "--sync",
                                            "dos palabras", ""};
  auto environment = fake_backend_environment();
  // A backend the page links to: it waits for the one the shell started.
  environment.push_back(std::string("FAKE_BACKEND_SOCKET_IO=") + NIRAL_PROJECT_DIR);
  // The report path and restart marker reach the probe through its environment.
  environment.push_back("NIRAL_TEST_REPORT=" + report_path().string());
  // Each instance that asks for a restart writes its pid to this marker file.
  environment.push_back("NIRAL_TEST_RESTART_MARKER=" + (scratch_ / "reiniciado").string());
  const pid_t first = spawn(command, environment, "probe");
  ASSERT_GT(first, 0);

  // Takes the "ready" event of the first pid only; the second instance writes to the same report.
  const auto first_ready = wait_for_report(event("ready", first));
  ASSERT_TRUE(first_ready) << "no Ready; stderr: " << read_file(scratch_ / "probe.err");
  EXPECT_EQ((*first_ready)["backendChild"], true);
  const auto first_backend = wait_for_backend_report();
  ASSERT_TRUE(first_backend);
  const pid_t first_group = (*first_backend)["pgid"];

  // The first instance reports "restarting" before it exits.
  ASSERT_TRUE(wait_for_report(event("restarting", first))) << read_file(report_path());
  EXPECT_EQ(wait_for_exit(first, kExitLimit), 0) << "the old instance ends with exit code 0";
  // The exit event of the old instance shows its backend child already stopped.
  const auto exit = wait_for_report(event("exit", first), 1s);
  ASSERT_TRUE(exit);
  EXPECT_EQ((*exit)["backendChild"], false) << "the Exit path stopped the backend";
  // The old backend's group and grandchild are gone before the new instance is checked.
  EXPECT_FALSE(niral::shell::process_group_has_live_member(first_group));
  EXPECT_FALSE(process_alive((*first_backend)["grandchild"]));

  // A "ready" event from a pid other than the first one is the new instance.
  const auto second_ready = wait_for_report(
      [&](const json& line) { return event("ready")(line) && line["pid"] != first; });
  ASSERT_TRUE(second_ready) << "no new instance: " << read_file(report_path());
  const pid_t second = (*second_ready)["pid"];
  // The new process's command line matches the original exactly, including the empty argument.
  EXPECT_EQ(command_line_of(second), command) << "same executable, same arguments";
  EXPECT_EQ((*second_ready)["backendChild"], true)
      << "the new instance found the port free and started its own backend";
  std::optional<json> second_backend;
  // `wait_for_backend_report(0ms)` reads the current report without waiting; polling until the pid
  // differs skips the old backend's report.
  ASSERT_TRUE(wait_until(
      [&] {
        second_backend = wait_for_backend_report(0ms);
        return second_backend && (*second_backend)["pid"] != (*first_backend)["pid"];
      },
      kStartLimit))
      << "server.log still holds the old backend's report";
  ASSERT_TRUE(wait_for_report(event("settled", second)));
  // The marker holds exactly one pid and newline, so the second instance did not restart again.
  EXPECT_EQ(read_file(scratch_ / "reiniciado"), std::to_string(first) + "\n")
      << "only the first instance asked for a restart";

  ::kill(second, SIGTERM);
  // SIGTERM ends the second instance with code 0 and stops its backend's group.
  EXPECT_EQ(wait_for_exit(second, kExitLimit), 0);
  EXPECT_FALSE(niral::shell::process_group_has_live_member((*second_backend)["pgid"]));
}

// Every process whose command line runs the stand-in backend's script.
std::vector<pid_t> backend_script_processes(const fs::path& script) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Skips non-numeric entries such as `self` and `sys`.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    const auto arguments = command_line_of(pid);
    // `process_alive` excludes entries for processes that are ending between the listing and the
    // read.
    if (process_alive(pid) && arguments.size() == 2 && arguments[1] == script.string()) {
      found.push_back(pid);
    }
  }
  return found;
}

// Builds the program's data folder under the `XDG_DATA_HOME` that this test process sees.
fs::path data_folder() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  return fs::path(data_home != nullptr ? data_home : "") / "do.com.velkop.niral";
}

// The shell starts a backend that listens only after 5 s; the page must wait for it rather than
// fall back to the simulator.
TEST_F(StartupTest, ColdStartThePageWaitsForTheBackendTheShellStartedInsteadOfTheSimulator) {
  auto environment = fake_backend_environment();
  environment.push_back("FAKE_BACKEND_LISTEN_AFTER_MS=5000");
  environment.push_back(std::string("FAKE_BACKEND_SOCKET_IO=") + NIRAL_PROJECT_DIR);
  environment.push_back("NIRAL_TEST_REPORT=" + report_path().string());
  const pid_t pid = spawn({NIRAL_STARTUP_PROBE}, environment, "probe");
  ASSERT_GT(pid, 0);

  const auto ready = wait_for_report(event("ready"));
  ASSERT_TRUE(ready) << "no Ready; stderr: " << read_file(scratch_ / "probe.err");
  // The port was free, so the shell started its own backend child.
  EXPECT_EQ((*ready)["backendChild"], true);
  ASSERT_TRUE(wait_for_backend_report());
  ASSERT_TRUE(wait_for_report(event("settled"))) << read_file(report_path());
  // Only "connecting" then "server": a fallback during the 5 s wait would put "sim" in between.
  EXPECT_EQ(sources_shown(pid), (std::vector<std::string>{"connecting", "server"}))
      << "the page waited for the backend that listens after 5 s and never showed the simulator";
  const auto linked = wait_for_report(
      [&](const json& line) { return event("page")(line) && line["page"]["source"] == "server"; });
  ASSERT_TRUE(linked);
  EXPECT_EQ((*linked)["page"]["label"], "Agentes reales");

  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_for_exit(pid, kExitLimit), 0);
}

// A shell killed together with its watchdog leaves its backend running; the next start must end it
// through its note before checking the port.
TEST_F(StartupTest, OrphanedBackendOfAKilledShellIsEndedByTheNextStartBeforeItProbesThePort) {
  auto environment = fake_backend_environment();
  environment.push_back("FAKE_BACKEND_SESSION_GRANDCHILD=1");
  const fs::path script = scratch_ / "server" / "src" / "index.ts";
  const pid_t first = spawn({NIRAL_PROGRAM}, environment, "first");
  ASSERT_GT(first, 0);
  const auto old_backend = wait_for_backend_report();
  ASSERT_TRUE(old_backend) << read_file(scratch_ / "first.err");
  const pid_t old_group = (*old_backend)["pgid"];
  const pid_t grandchild = (*old_backend)["grandchild"];
  const pid_t session_grandchild = (*old_backend)["sessionGrandchild"];
  // Added to the fixture's `backends_` list, since this process is expected to outlive the first
  // shell.
  backends_.push_back(session_grandchild);
  ASSERT_TRUE(wait_until([&] { return !find_program_window().empty(); }, kStartLimit));
  // The note naming the backend group lies in the data folder while the backend runs.
  EXPECT_TRUE(fs::exists(data_folder() / "backend-group.json"))
      << "the shell notes the backend it started in its data folder";

  // The watchdog that would end the backend with the shell goes first, while
  // the shell is stopped and cannot start another: what it leaves is the
  // next start's to end.
  const auto watchdogs = children_named(first, "niral-vigia");
  // Exactly one watchdog child, identified by its process name.
  ASSERT_EQ(watchdogs.size(), 1u);
  // Stopping the shell first keeps it from replacing the watchdog once that dies.
  ASSERT_EQ(::kill(first, SIGSTOP), 0);
  ASSERT_EQ(::kill(watchdogs.front(), SIGKILL), 0);
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  // The wait result for a signal death is 128 plus the signal number, here 137.
  EXPECT_EQ(wait_for_exit(first, kExitLimit), 128 + SIGKILL);
  // With both shell and watchdog dead, the backend's descendants are still alive: nothing has
  // ended them.
  EXPECT_TRUE(process_alive(grandchild));
  EXPECT_TRUE(process_alive(session_grandchild));

  const pid_t second = spawn({NIRAL_PROGRAM}, environment, "second");
  ASSERT_GT(second, 0);
  std::optional<json> new_backend;
  // Polls until a backend report with a new pid appears; the old report stays in place until then.
  ASSERT_TRUE(wait_until(
      [&] {
        new_backend = wait_for_backend_report(0ms);
        return new_backend && (*new_backend)["pid"] != (*old_backend)["pid"];
      },
      kStartLimit))
      << "the second start started no backend of its own: " << read_file(scratch_ / "second.err");
  // The second start ended the old grandchild, the session-detached descendant and the whole old
  // group.
  EXPECT_FALSE(process_alive(grandchild));
  EXPECT_FALSE(process_alive(session_grandchild))
      << "a descendant in a session of its own ends with the rest";
  EXPECT_FALSE(niral::shell::process_group_has_live_member(old_group));
  // Exactly one process runs the backend script, and it is the new backend.
  EXPECT_EQ(backend_script_processes(script),
            (std::vector<pid_t>{(*new_backend)["pid"].get<pid_t>()}))
      << "the new backend is the only one";

  ::kill(second, SIGTERM);
  EXPECT_EQ(wait_for_exit(second, kExitLimit), 0);
  EXPECT_FALSE(niral::shell::process_group_has_live_member((*new_backend)["pgid"]));
  // The new backend's own session descendant also ends with the second shell.
  EXPECT_FALSE(process_alive((*new_backend)["sessionGrandchild"]));
  // The note is removed when the backend is stopped in an orderly way.
  EXPECT_FALSE(fs::exists(data_folder() / "backend-group.json"))
      << "a stopped backend leaves no note";
}

// A shell killed with SIGKILL stops nothing itself: its watchdog ends the
// backend within seconds, also when the first watchdog was killed before and
// the shell replaced it.
class StartupOrphanedBackendOfAShellKilledWithSigkill : public StartupTest,
                                                        public ::testing::WithParamInterface<bool> {
};

// After a SIGKILL of the shell, its watchdog ends the backend's group and session descendant
// within seconds; the parameter first kills and replaces the watchdog.
TEST_P(StartupOrphanedBackendOfAShellKilledWithSigkill, EndsWithinSeconds) {
  const bool watchdog_killed_first = GetParam();
  auto environment = fake_backend_environment();
  environment.push_back("FAKE_BACKEND_SESSION_GRANDCHILD=1");
  const pid_t shell = spawn({NIRAL_PROGRAM}, environment, "niral");
  ASSERT_GT(shell, 0);
  const auto backend = wait_for_backend_report();
  ASSERT_TRUE(backend) << read_file(scratch_ / "niral.err");
  const pid_t session_grandchild = (*backend)["sessionGrandchild"];
  // Kept in the fixture's list, since the shell's death alone does not end it.
  backends_.push_back(session_grandchild);
  ASSERT_TRUE(wait_until([&] { return !find_program_window().empty(); }, kStartLimit));

  if (watchdog_killed_first) {
    const auto watchdogs = children_named(shell, "niral-vigia");
    ASSERT_EQ(watchdogs.size(), 1u);
    // Kills the first watchdog; the shell must start another and say so on stderr.
    const pid_t killed = watchdogs.front();
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    // The shell says so once it has started the new one.
    const std::string said = "niral: el vigía del backend (niral-vigia, proceso " +
                             std::to_string(killed) + ") terminó; arranco otro (proceso ";
    std::vector<std::string> lines;
    // Collects matching lines on each poll, clearing them first so the count is not doubled.
    ASSERT_TRUE(wait_until(
        [&] {
          lines.clear();
          for (const auto& line : lines_of(read_file(scratch_ / "niral.err"))) {
            if (line.starts_with(said)) lines.push_back(line);
          }
          return !lines.empty();
        },
        10s))
        << "no new watchdog; stderr: " << read_file(scratch_ / "niral.err");
    // Exactly one announcement, not one per check.
    ASSERT_EQ(lines.size(), 1u) << read_file(scratch_ / "niral.err");
    std::vector<pid_t> now;
    // Waits until exactly one watchdog exists and it is a new process.
    ASSERT_TRUE(wait_until(
        [&] {
          now = children_named(shell, "niral-vigia");
          return now.size() == 1 && now.front() != killed;
        },
        10s));
    // The pid in the log line matches the watchdog that actually runs.
    EXPECT_EQ(lines.front(), said + std::to_string(now.front()) + ")");
  }

  ASSERT_EQ(::kill(shell, SIGKILL), 0);
  // 128 + SIGKILL confirms the shell died from the signal and ran no exit path.
  EXPECT_EQ(wait_for_exit(shell, kExitLimit), 128 + SIGKILL);
  // The backend's grace, then its kill: a few seconds.
  EXPECT_TRUE(wait_until(
      [&] {
        return !niral::shell::process_group_has_live_member((*backend)["pgid"]) &&
               !process_alive(session_grandchild);
      },
      10s))
      << "descendants of the backend outlived the killed shell";
}

// Runs once with the first watchdog and once after it was replaced, naming each case.
INSTANTIATE_TEST_SUITE_P(Watchdogs, StartupOrphanedBackendOfAShellKilledWithSigkill,
                         ::testing::Bool(), [](const auto& info) {
                           return std::string(info.param ? "afterItsWatchdogWasKilledAndReplaced"
                                                         : "withItsFirstWatchdog");
                         });

// Notes the shell could not have written, or that point at unrelated processes, are refused
// without harm and the start goes on.
TEST_F(StartupTest, OrphanedBackendNoteTheShellCouldNotHaveWrittenIsIgnoredAndTheStartGoesOn) {
  // Outside every note's reach: a process in a group of its own, and this test.
  const pid_t bystander = spawn({"/bin/sleep", "300"}, {}, "ajeno");
  ASSERT_GT(bystander, 0);
  // And a group whose leader has exited, as a script's background jobs leave
  // one: a note of this boot naming it would end its member, which started
  // after the noted leader.
  const pid_t script = spawn({"/bin/sh", "-c", "sleep 300 & echo $!"}, {}, "guion");
  ASSERT_GT(script, 0);
  ASSERT_EQ(wait_for_exit(script, kExitLimit), 0);
  // The first output line is the background `sleep`'s pid.
  const std::string job = lines_of(read_file(scratch_ / "guion.out")).at(0);
  // Recorded in the fixture's `backends_` list, since the test leaves this `sleep` running.
  backends_.push_back(std::stoi(job));
  ASSERT_TRUE(process_alive(std::stoi(job)));
  const fs::path data_home = scratch_ / "datos";
  const fs::path note = data_home / "do.com.velkop.niral" / "backend-group.json";
  // Current boot id; only the first line is kept, without the newline.
  std::string this_boot = read_file("/proc/sys/kernel/random/boot_id");
  this_boot = this_boot.substr(0, this_boot.find('\n'));
  // Builds a note with a fixed shell entry, the given group pid with start 1, a marker and a boot
  // id.
  const auto crafted = [&](const std::string& group, const std::string& marker,
                           const std::string& boot) {
    return R"({"shell":{"pid":2,"start":1},"group":{"pid":)" + group + R"(,"start":1},"marker":")" +
           marker + R"(","boot":")" + boot + "\"}";
  };
  const std::string marker = "NIRAL_BACKEND_SESSION=0123456789abcdef0123456789abcdef";
  // Returns a closure that writes `content` to the note path; `content` is copied into it and
  // `note` is captured by reference.
  const auto text = [&](std::string content) {
    return [&note, content] { std::ofstream(note) << content; };
  };
  // One bad note: its name for failure messages, how to create it, and whether the shell logs
  // exactly one refusal line for it.
  struct Note {
    const char* name;
    std::function<void()> make;
    bool refused = true;  // said in one log line
  };
  // Group 4294967297 is 2^32 + 1, past any 32-bit pid; other entries cover ids -1, 0 and 1, a
  // foreign group, a wrong marker, another boot, a missing boot, 8 MiB of '[', a folder and a
  // FIFO. Only the test's own group expects no refusal line.
  const Note notes[] = {
      {"group 4294967297", text(crafted("4294967297", marker, this_boot))},
      {"group -1", text(crafted("-1", marker, this_boot))},
      {"group 0", text(crafted("0", marker, this_boot))},
      {"group 1", text(crafted("1", marker, this_boot))},
      // A note of the right form naming a group led by another process: the
      // group is not the backend's, and its marker names nobody.
      {"the test's group", text(crafted(std::to_string(::getpgrp()), marker, this_boot)), false},
      {"another marker",
       text(crafted(std::to_string(bystander), "HOME=" + scratch_.string(), this_boot))},
      // A note that outlived a power cut: in this boot its ids name anybody.
      {"another boot's",
       text(crafted(std::to_string(script), marker, "0b3e1a52-9c1d-4b8e-a3f4-7d2c5e6f8a90"))},
      {"without a boot",
       text(R"({"shell":{"pid":2,"start":1},"group":{"pid":)" + std::to_string(script) +
            R"(,"start":1},"marker":")" + marker + "\"}")},
      {"a huge file", text(std::string(8 << 20, '['))},
      {"a folder", [&] { fs::create_directories(note / "dentro"); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(note.c_str(), 0600), 0); }},
  };
  // `XDG_DATA_HOME` points the shell at the scratch data folder holding the crafted note.
  auto environment = fake_backend_environment();
  environment.push_back("XDG_DATA_HOME=" + data_home.string());
  std::optional<json> last_backend;
  // The data folder must exist before `make` writes a note or FIFO into it.
  fs::create_directories(note.parent_path());
  for (const auto& [name, make, refused] : notes) {
    // The note alone: the web engine's processes of the last start may still
    // be writing their data beside it as they end.
    fs::remove_all(note);
    make();
    const pid_t shell = spawn({NIRAL_PROGRAM}, environment, "niral");
    ASSERT_GT(shell, 0);
    std::optional<json> backend;
    // Each start must report a backend with a pid different from the previous round's, proving
    // this start went on past the note.
    ASSERT_TRUE(wait_until(
        [&] {
          backend = wait_for_backend_report(0ms);
          return backend && (!last_backend || (*backend)["pid"] != (*last_backend)["pid"]);
        },
        kStartLimit))
        << name << ": the start did not go on; " << read_file(scratch_ / "niral.err");
    last_backend = backend;
    // Neither the bystander nor the orphaned job may be ended by any note.
    EXPECT_TRUE(process_alive(bystander)) << name;
    EXPECT_TRUE(process_alive(std::stoi(job))) << name;
    const auto errors = lines_of(read_file(scratch_ / "niral.err"));
    // Counts refusal lines: one for a refused note, none for the foreign group's note.
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& line) {
                              return line.starts_with("niral: no uso la nota del backend");
                            }),
              refused ? 1 : 0)
        << name << ": " << read_file(scratch_ / "niral.err");
    ::kill(shell, SIGTERM);
    EXPECT_EQ(wait_for_exit(shell, kExitLimit), 0) << name;
  }
}

// When the note cannot be written, the page shows a notice, stderr has one line, and the backend
// still ends with the shell.
TEST_F(StartupTest, OrphanedBackendNoteThatCannotBeWrittenIsToldAndTheBackendStillEnds) {
  const fs::path data_home = scratch_ / "datos";
  const fs::path data_dir = data_home / "do.com.velkop.niral";
  fs::create_directories(data_dir);
  auto environment = fake_backend_environment();
  environment.push_back("FAKE_BACKEND_SESSION_GRANDCHILD=1");
  environment.push_back("XDG_DATA_HOME=" + data_home.string());
  environment.push_back("NIRAL_TEST_REPORT=" + report_path().string());
  // A read-only data folder: root writes anywhere, so for root it is a
  // read-only mount seen by the program alone.
  std::vector<std::string> command{NIRAL_STARTUP_PROBE};
  // As root, permissions do not stop writes, so the probe runs in a new mount namespace where the
  // data folder is remounted read-only.
  if (::geteuid() == 0) {
    // `exec "$2"` replaces the shell with the probe, so the spawned pid becomes the probe's.
    command = {"/usr/bin/unshare",
               "-m",
               "/bin/sh",
               "-c",
               "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && exec \"$2\"",
               "sh",
               data_dir.string(),
               NIRAL_STARTUP_PROBE};
  } else {
    // Mode 0555 removes write permission for everyone, including the owner.
    fs::permissions(data_dir, fs::perms(0555));
  }
  const pid_t shell = spawn(command, environment, "probe");
  ASSERT_GT(shell, 0);
  const auto backend = wait_for_backend_report();
  ASSERT_TRUE(backend) << read_file(scratch_ / "probe.err");
  // Recorded in the fixture's list, since the shell cannot note it.
  backends_.push_back((*backend)["sessionGrandchild"]);

  const std::string notice =
      "No se pudo guardar la nota del backend en la carpeta de datos (¿sin espacio o de solo "
      "lectura?): si NIRAL se cierra de golpe, el backend podría quedar en marcha.";
  // `value("notice", json())` yields null when the field is missing, so only a page carrying
  // exactly this text matches.
  const auto shown = wait_for_report([&](const json& line) {
    return event("page", shell)(line) && line["page"].value("notice", json()) == notice;
  });
  EXPECT_TRUE(shown) << "the page gave no notice: " << latest_page(shell).dump();
  const auto errors = lines_of(read_file(scratch_ / "probe.err"));
  // The write failure is logged exactly once.
  EXPECT_EQ(
      std::count_if(errors.begin(), errors.end(),
                    [](const std::string& line) {
                      return line.starts_with("niral: no se pudo escribir la nota del backend");
                    }),
      1)
      << read_file(scratch_ / "probe.err");
  // No partial note is left behind by the failed write.
  EXPECT_FALSE(fs::exists(data_dir / "backend-group.json.partial"));

  ::kill(shell, SIGTERM);
  EXPECT_EQ(wait_for_exit(shell, kExitLimit), 0);
  EXPECT_FALSE(niral::shell::process_group_has_live_member((*backend)["pgid"]));
  // Even without a note, an orderly exit ends the session descendant.
  EXPECT_FALSE(process_alive((*backend)["sessionGrandchild"])) << "an orphan was left";
}

// A backend that ignores SIGTERM is killed once its grace runs out, after the window has already
// closed.
TEST_F(StartupTest, GraceABackendThatIgnoresTheRequestToEndIsKilledAfterIt) {
  auto environment = fake_backend_environment();
  environment.push_back("FAKE_BACKEND_TRAP_TERM=1");
  const pid_t pid = spawn({NIRAL_PROGRAM}, environment, "niral");
  ASSERT_GT(pid, 0);
  const auto backend = wait_for_backend_report();
  ASSERT_TRUE(backend) << read_file(scratch_ / "niral.err");
  const fs::path log = scratch_ / "server" / "data" / "server.log";
  // Waits for the backend's own log to say it is listening before ending the shell.
  ASSERT_TRUE(wait_until([&] { return read_file(log).find("listening\n") != std::string::npos; },
                         kStartLimit));

  ::kill(pid, SIGTERM);
  // The window goes at once; the backend's grace runs after.
  ASSERT_TRUE(
      wait_until([&] { return find_program_window().empty() || !process_alive(pid); }, kExitLimit));
  // The process is still alive after the window went: the grace runs after the window closes.
  EXPECT_TRUE(process_alive(pid)) << "the window stayed on screen through the grace";
  EXPECT_EQ(wait_for_exit(pid, kExitLimit), 0);
  // The log shows SIGTERM arrived and was ignored, so the kill came afterwards.
  EXPECT_NE(read_file(log).find("SIGTERM received, still running"), std::string::npos)
      << "the backend was asked to end first; its log:\n"
      << read_file(log);
  EXPECT_FALSE(process_alive((*backend)["pid"])) << "and killed when it did not";
  EXPECT_FALSE(niral::shell::process_group_has_live_member((*backend)["pgid"]));
}

// A second start with the same data folder raises the existing window and exits 0; another data
// folder gets its own instance.
TEST_F(StartupTest, OneInstanceASecondStartForTheSameDataFolderBringsTheWindowForwardAndLeaves) {
  // Points the server folder at a scratch path the test never fills, so no backend is started.
  const std::vector<std::string> no_backend = {"CALVORNA_SERVER_DIR=" +
                                               (scratch_ / "sin-backend").string()};
  const pid_t first = spawn({NIRAL_PROGRAM}, no_backend, "first");
  ASSERT_GT(first, 0);
  std::string id;
  ASSERT_TRUE(wait_until([&] { return !(id = find_program_window()).empty(); }, kStartLimit));
  ::system(("xdotool windowminimize --sync " + id).c_str());
  ASSERT_TRUE(wait_until([&] { return find_program_window().empty(); }, 10s))
      << "the window manager did not minimise the window";

  const pid_t second = spawn({NIRAL_PROGRAM}, no_backend, "second");
  ASSERT_GT(second, 0);
  // The second start hands over to the first and exits with code 0.
  EXPECT_EQ(wait_for_exit(second, kExitLimit), 0) << read_file(scratch_ / "second.err");
  // The window id found again after the second start is the first instance's window.
  EXPECT_TRUE(wait_until([&] { return find_program_window() == id; }, 10s))
      << "the running window came forward";
  // Counts visible windows whose name matches the main title exactly.
  const auto visible = [] {
    return lines_of(capture("xdotool search --onlyvisible --name '^NIRAL by Velkop$'")).size();
  };
  EXPECT_EQ(visible(), 1u) << "two starts, one window";
  EXPECT_TRUE(process_alive(first));

  // Another data folder is another program instance.
  auto elsewhere = no_backend;
  elsewhere.push_back("XDG_DATA_HOME=" + (scratch_ / "otros-datos").string());
  const pid_t other = spawn({NIRAL_PROGRAM}, elsewhere, "other");
  ASSERT_GT(other, 0);
  EXPECT_TRUE(wait_until([&] { return visible() == 2; }, kStartLimit));

  ::kill(other, SIGTERM);
  EXPECT_EQ(wait_for_exit(other, kExitLimit), 0);
  ::kill(first, SIGTERM);
  EXPECT_EQ(wait_for_exit(first, kExitLimit), 0);
}

// A start while the previous instance is still in its exit grace waits for it, then starts a
// backend and a window of its own.
TEST_F(StartupTest, OneInstanceAStartRightAfterClosingWaitsForTheClosingOneAndStarts) {
  auto environment = fake_backend_environment();
  // The first one's exit takes its backend's whole grace.
  environment.push_back("FAKE_BACKEND_TRAP_TERM=1");
  const pid_t first = spawn({NIRAL_PROGRAM}, environment, "first");
  ASSERT_GT(first, 0);
  const auto old_backend = wait_for_backend_report();
  ASSERT_TRUE(old_backend) << read_file(scratch_ / "first.err");
  ASSERT_TRUE(wait_until([&] { return !find_program_window().empty(); }, kStartLimit));

  ::kill(first, SIGTERM);
  // Half a second into the first one's grace; it must still be running for the test to mean
  // anything.
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(process_alive(first)) << "the first one must still be ending";
  const pid_t second = spawn({NIRAL_PROGRAM}, environment, "second");
  ASSERT_GT(second, 0);
  EXPECT_EQ(wait_for_exit(first, kExitLimit), 0);
  std::optional<json> new_backend;
  // Ends when a backend with a new pid appears, or when the second start has exited, which is
  // checked next.
  ASSERT_TRUE(wait_until(
      [&] {
        new_backend = wait_for_backend_report(0ms);
        return (new_backend && (*new_backend)["pid"] != (*old_backend)["pid"]) ||
               !process_alive(second);
      },
      kStartLimit));
  // A dead second start means it gave up instead of waiting.
  ASSERT_TRUE(process_alive(second))
      << "the second start gave up: " << read_file(scratch_ / "second.err");
  EXPECT_TRUE(wait_until([&] { return !find_program_window().empty(); }, kStartLimit));

  ::kill(second, SIGTERM);
  EXPECT_EQ(wait_for_exit(second, kExitLimit), 0);
}

// Fixture for one-instance hand-over cases with unusual runtime and data folders.
class StartupOneInstance : public StartupTest {
 protected:
  // A second start of `command` with `environment` hands over to `first`:
  // exit code 0, no window of its own, nothing said about a silent instance,
  // and the first runs on.
  void expect_second_start_hands_over(pid_t first, const std::vector<std::string>& command,
                                      const std::vector<std::string>& environment) {
    // The first instance's window must exist before the second start, or there is nothing to hand
    // over to.
    ASSERT_TRUE(wait_until([&] { return !find_program_window().empty(); }, kStartLimit))
        << read_file(scratch_ / "first.err");
    const pid_t second = spawn(command, environment, "second");
    ASSERT_GT(second, 0);
    EXPECT_EQ(wait_for_exit(second, kExitLimit), 0) << read_file(scratch_ / "second.err");
    // "no responde" in stderr would mean the second start found the first unresponsive.
    EXPECT_EQ(read_file(scratch_ / "second.err").find("no responde"), std::string::npos)
        << read_file(scratch_ / "second.err");
    // Gives a mistakenly opened second window time to appear before counting.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(lines_of(capture("xdotool search --onlyvisible --name '^NIRAL by Velkop$'")).size(),
              1u)
        << "two starts, one window";
    EXPECT_TRUE(process_alive(first));
  }
};

// Hand-over still works when the runtime folder is writable by others and the umask leaves the
// data folder group-writable.
TEST_F(StartupOneInstance, WithoutAPrivateRuntimeFolderAndAGroupWritableDataFolder) {
  // A runtime folder others may write to, and a umask that leaves the data
  // folder open to the user's group, as on systems with a group per user.
  const fs::path runtime = scratch_ / "runtime-abierto";
  fs::create_directories(runtime);
  // `perms::all` is mode 0777 on the runtime folder.
  fs::permissions(runtime, fs::perms::all);
  const fs::path data_home = scratch_ / "datos";
  const std::vector<std::string> environment = {
      "CALVORNA_SERVER_DIR=" + (scratch_ / "sin-backend").string(),
      "XDG_RUNTIME_DIR=" + runtime.string(), "XDG_DATA_HOME=" + data_home.string()};
  // `sh -c` puts the first extra argument in `$0`, so the program is exec'd after setting umask
  // 002.
  const std::vector<std::string> command = {"/bin/sh", "-c", "umask 002 && exec \"$0\"",
                                            NIRAL_PROGRAM};
  const pid_t first = spawn(command, environment, "first");
  ASSERT_GT(first, 0);
  expect_second_start_hands_over(first, command, environment);

  const fs::path data_dir = data_home / "do.com.velkop.niral";
  // Under umask 002 a folder created with 0777 gets 0775.
  EXPECT_EQ(fs::status(data_dir).permissions() & fs::perms::mask, fs::perms(0775))
      << "the data folder is the group's too";
  // `symlink_status` does not follow a link; the claim folder has mode 0700.
  EXPECT_EQ(fs::symlink_status(data_dir / "instancia").permissions() & fs::perms::mask,
            fs::perms::owner_all)
      << "the claim is in a folder of the program's own";
  ::kill(first, SIGTERM);
  EXPECT_EQ(wait_for_exit(first, kExitLimit), 0);
}

// A runtime folder path too long for a socket path still allows hand-over, with the claim in a
// `niral` folder under it.
TEST_F(StartupOneInstance, UnderARuntimeFolderWithALongPathHandsOver) {
  // 150 characters: the claim's socket in it would pass the 107 bytes a
  // socket's path may hold.
  fs::path runtime = scratch_ / "runtime";
  // Pads the path to exactly 150 characters; a socket path holds at most 107 bytes plus the
  // terminating NUL.
  runtime += std::string(150 - runtime.native().size(), 'r');
  ASSERT_EQ(runtime.native().size(), 150u);
  fs::create_directories(runtime);
  // Owner-only runtime folder, as a private runtime folder is expected to be.
  fs::permissions(runtime, fs::perms::owner_all);
  const std::vector<std::string> environment = {
      "CALVORNA_SERVER_DIR=" + (scratch_ / "sin-backend").string(),
      "XDG_RUNTIME_DIR=" + runtime.string()};
  const pid_t first = spawn({NIRAL_PROGRAM}, environment, "first");
  ASSERT_GT(first, 0);
  expect_second_start_hands_over(first, {NIRAL_PROGRAM}, environment);
  EXPECT_TRUE(fs::is_directory(runtime / "niral")) << "the claim is in the runtime folder";
  ::kill(first, SIGTERM);
  EXPECT_EQ(wait_for_exit(first, kExitLimit), 0);
}

// Losing the X server ends the program through its Exit path with code 1, one stderr line and the
// backend stopped.
TEST_F(StartupTest, DisplayLostRunsTheExitPathAndEndsWithOneLine) {
  // A display of its own, so that the test's display survives.
  const fs::path display_file = scratch_ / "display";
  // `$0` is the display file and `$1` the helper script; fd 3 is redirected to the file, where the
  // script writes the display number and a newline.
  const pid_t server =
      spawn({"/bin/sh", "-c", "exec \"$1\" 1280x800x24 3>\"$0\"", display_file.string(),
             NIRAL_PROJECT_DIR "/tests/desktop/xvfb-on-free-display.sh"},
            {}, "xvfb");
  ASSERT_GT(server, 0);
  std::string display;
  // Polls until the number is complete, marked by its newline.
  ASSERT_TRUE(wait_until(
      [&] {
        display = read_file(display_file);
        return display.find('\n') != std::string::npos;
      },
      kStartLimit));
  // Keeps the number before the newline and prefixes ":" to make a `DISPLAY` value.
  display = ":" + display.substr(0, display.find('\n'));

  auto environment = fake_backend_environment();
  environment.push_back("DISPLAY=" + display);
  const pid_t pid = spawn({NIRAL_PROGRAM}, environment, "niral");
  ASSERT_GT(pid, 0);
  const auto backend = wait_for_backend_report();
  ASSERT_TRUE(backend) << read_file(scratch_ / "niral.err");
  ASSERT_TRUE(wait_until(
      [&] {
        // Searches the separate display for the main window by its exact title.
        return !capture("DISPLAY=" + display +
                        " xdotool search --onlyvisible --name '^NIRAL by Velkop$'")
                    .empty();
      },
      kStartLimit));

  ::kill(server, SIGKILL);
  // Code 1 marks a lost display, as opposed to an orderly end.
  EXPECT_EQ(wait_for_exit(pid, kExitLimit), 1);
  const auto errors = lines_of(read_file(scratch_ / "niral.err"));
  ASSERT_FALSE(errors.empty());
  const std::string line =
      "niral: se perdió la conexión con la pantalla (servidor X); el programa se cierra";
  // The display-loss line is both the last line and the only such line on stderr.
  EXPECT_EQ(errors.back(), line) << read_file(scratch_ / "niral.err");
  EXPECT_EQ(std::count(errors.begin(), errors.end(), line), 1);
  // The Exit path still stopped the backend's group and grandchild.
  EXPECT_FALSE(niral::shell::process_group_has_live_member((*backend)["pgid"]))
      << "the backend was stopped on the way out";
  EXPECT_FALSE(process_alive((*backend)["grandchild"]));
}

// ---------------------------------------------------------------------------
// The compact window: opened from the main page with the key M, brought
// forward (never doubled) by a second M, and its "↗" raises the main window.

std::vector<std::string> compact_windows() {
  return lines_of(capture("xdotool search --onlyvisible --name ' compacto$'"));
}

// The window's `_NET_WM_STATE` atoms as `xprop` prints them, searched for HIDDEN and ABOVE.
std::string net_wm_state(const std::string& id) {
  return capture("xprop -id " + id + " _NET_WM_STATE");
}

// Types `keys` into window `id` through the X server's input path, as a user does.
void type_into(const std::string& id, const std::string& keys) {
  ::system(("xdotool windowactivate --sync " + id + " >/dev/null 2>&1; xdotool key " + keys +
            " >/dev/null 2>&1")
               .c_str());
}

// M opens one compact window above the others, a second M brings the same window back, and its
// link raises the main window.
TEST_F(StartupTest, CompactWindowOpensOnceAlwaysOnTopAndItsLinkRaisesTheMainWindow) {
  const pid_t pid = spawn({NIRAL_STARTUP_PROBE}, probe_environment(), "probe");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(wait_for_report(event("settled")))
      << "the page never settled: " << read_file(report_path());
  std::string main_id;
  ASSERT_TRUE(wait_until([&] { return !(main_id = find_program_window()).empty(); }, kStartLimit));

  // Escape first: a first-run dialog would take the key for itself.
  type_into(main_id, "Escape m");
  std::vector<std::string> compact;
  const bool opened =
      wait_until([&] { return !(compact = compact_windows()).empty(); }, kStartLimit);
  // Saves a screenshot of the screen before the assertion fails, for diagnosis.
  if (!opened) {
    fs::create_directories(NIRAL_SCREENSHOT_DIR);
    ::system(("import -window root '" +
              (fs::path(NIRAL_SCREENSHOT_DIR) / "startup-compacto-fallo.png").string() + "'")
                 .c_str());
  }
  ASSERT_TRUE(opened) << "M opened no compact window; windows: "
                      << capture("xdotool search --name .")
                      << "; stderr: " << read_file(scratch_ / "probe.err");
  // Exactly one compact window after a single M.
  ASSERT_EQ(compact.size(), 1u);
  const std::string compact_id = compact.front();
  WindowFacts facts;
  // Same framing wait as for the main window, so the geometry read is the placed one.
  ASSERT_TRUE(wait_until(
      [&] {
        facts = window_facts(compact_id);
        return facts.frame[2] > 0;
      },
      10s))
      << "the window manager never framed the compact window";
  // Expected compact size 380x640 with a minimum of 300x320.
  EXPECT_EQ(facts.width, 380);
  EXPECT_EQ(facts.height, 640);
  EXPECT_EQ(facts.min_width, 300);
  EXPECT_EQ(facts.min_height, 320);
  // `_NET_WM_STATE_ABOVE` means the window manager keeps it above ordinary windows.
  EXPECT_NE(net_wm_state(compact_id).find("_NET_WM_STATE_ABOVE"), std::string::npos)
      << net_wm_state(compact_id);

  // Its page draws the building's floors (text in several colours on the
  // page's background), not a blank window; then a picture of both windows.
  fs::create_directories(NIRAL_SCREENSHOT_DIR);
  const fs::path shot = fs::path(NIRAL_SCREENSHOT_DIR) / "startup-compacto.png";
  // Polls the compact window alone until it shows more than 40 distinct colours, i.e. drawn floors
  // rather than a blank page.
  int colours = 0;
  EXPECT_TRUE(wait_until(
      [&] {
        // Captures just that window as PNG on stdout and counts its colours with `%k`.
        const std::string counted =
            capture("import -window " + compact_id + " png:- | convert - -format %k info:");
        colours = std::atoi(counted.c_str());
        return colours > 40;
      },
      kStartLimit))
      << "colours in the compact window: " << colours;
  ::system(("import -window root '" + shot.string() + "'").c_str());

  // Minimised, a second M brings the same window back and focuses it; nothing new opens.
  ::system(("xdotool windowminimize --sync " + compact_id + " >/dev/null 2>&1").c_str());
  ASSERT_TRUE(wait_until(
      [&] { return net_wm_state(compact_id).find("_NET_WM_STATE_HIDDEN") != std::string::npos; },
      10s));
  type_into(main_id, "m");
  // The window must be both unhidden and active; either alone is not enough.
  EXPECT_TRUE(wait_until(
      [&] {
        return net_wm_state(compact_id).find("_NET_WM_STATE_HIDDEN") == std::string::npos &&
               active_window() == compact_id;
      },
      20s))
      << "state " << net_wm_state(compact_id) << ", active " << active_window();
  std::this_thread::sleep_for(1s);
  // After a pause, still exactly the same single compact window.
  EXPECT_EQ(compact_windows(), std::vector<std::string>{compact_id});

  // "↗" (the first thing Tab reaches in the compact view) brings the minimised main window forward.
  ::system(("xdotool windowminimize --sync " + main_id + " >/dev/null 2>&1").c_str());
  ASSERT_TRUE(wait_until(
      [&] { return net_wm_state(main_id).find("_NET_WM_STATE_HIDDEN") != std::string::npos; },
      10s));
  // Tab moves focus to the link and Return activates it.
  type_into(compact_id, "Tab Return");
  EXPECT_TRUE(wait_until(
      [&] {
        return net_wm_state(main_id).find("_NET_WM_STATE_HIDDEN") == std::string::npos &&
               active_window() == main_id;
      },
      20s))
      << "state " << net_wm_state(main_id) << ", active " << active_window();
  // Raising "main" opened no second full window.
  EXPECT_EQ(lines_of(capture("xdotool search --onlyvisible --name '^NIRAL by Velkop$'")).size(),
            1u);
  EXPECT_EQ(compact_windows(), std::vector<std::string>{compact_id});
}

}  // namespace
