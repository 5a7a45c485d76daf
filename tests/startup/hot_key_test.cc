// The global hot key: Ctrl+Alt+E brings the main window back from another
// program; when another program holds the key already, the page says so on
// its console, once, and everything else goes on as usual.
#include "tests/startup/startup_fixture.h"
// After the test framework, whose names the X headers' macros would clash with.
#include <X11/Xlib.h>

namespace {

using namespace niral::startup_test;
using niral::test_support::read_file;

// Ctrl+Alt+E held on the root window through an X connection of the test's
// own, as another program would hold it.
class ForeignKeyGrab {
 public:
  ForeignKeyGrab() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    XGrabKey(display_, XKeysymToKeycode(display_, XStringToKeysym("e")), ControlMask | Mod1Mask,
             DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
    XSync(display_, False);
  }
  ~ForeignKeyGrab() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  ForeignKeyGrab(const ForeignKeyGrab&) = delete;
  ForeignKeyGrab& operator=(const ForeignKeyGrab&) = delete;
  bool held() const { return display_ != nullptr; }

 private:
  Display* display_;
};

// A plain window of another client, to take the focus away from the program.
class OtherWindow {
 public:
  OtherWindow() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 400, 300, 0, 0,
                                  WhitePixel(display_, DefaultScreen(display_)));
    XStoreName(display_, window_, "otra ventana");
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  ~OtherWindow() {
    if (display_ == nullptr) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;
  // As xdotool writes window ids.
  std::string id() const { return std::to_string(window_); }

 private:
  Display* display_;
  ::Window window_ = 0;
};

TEST_F(StartupTest, ShortcutBringsBackTheMinimisedMainWindow) {
  const std::vector<std::string> no_backend = {"CALVORNA_SERVER_DIR=" +
                                               (scratch_ / "sin-backend").string()};
  const pid_t pid = spawn({NIRAL_PROGRAM}, no_backend, "niral");
  ASSERT_GT(pid, 0);
  std::string id;
  ASSERT_TRUE(wait_until([&] { return !(id = find_program_window()).empty(); }, kStartLimit));
  ::system(("xdotool windowminimize --sync " + id).c_str());
  ASSERT_TRUE(wait_until([&] { return find_program_window().empty(); }, 10s))
      << "the window manager did not minimise the window";
  // Another program has the focus.
  const OtherWindow other;
  ASSERT_TRUE(wait_until(
      [&] {
        ::system(("xdotool windowactivate --sync " + other.id() + " >/dev/null 2>&1").c_str());
        return active_window() == other.id();
      },
      10s))
      << "active: " << active_window();

  // The page registers the shortcut once it has loaded; until then a press does nothing.
  EXPECT_TRUE(wait_until(
      [&] {
        ::system("xdotool key ctrl+alt+e");
        return wait_until([&] { return find_program_window() == id; }, 2s);
      },
      kStartLimit))
      << "Ctrl+Alt+E did not bring the main window back; stderr: "
      << read_file(scratch_ / "niral.err");
  EXPECT_TRUE(wait_until([&] { return active_window() == id; }, 10s))
      << "the main window did not take the focus; active: " << active_window();

  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_for_exit(pid, kExitLimit), 0);
}

TEST_F(StartupTest, HotKeyHeldByAnotherClientGivesOneConsoleLineAndNothingElse) {
  const ForeignKeyGrab grab;
  ASSERT_TRUE(grab.held()) << "no X display";
  auto environment = probe_environment();
  environment.push_back("NIRAL_TEST_STEPS=" + steps_path().string());
  // No update check either: its warning would be the only other line.
  environment.push_back(R"(NIRAL_TEST_LOCAL_STORAGE={"niral.buscarActualizaciones":"no"})");
  const pid_t pid = spawn({NIRAL_STARTUP_PROBE}, environment, "probe");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(wait_for_report(event("settled"))) << read_file(scratch_ / "probe.err");
  const auto warned =
      wait_for_page(pid, [](const json& page) { return !console_lines(page).empty(); });
  ASSERT_TRUE(warned) << latest_page(pid);

  // The window still takes keys: "?" opens the keyboard help.
  std::string id;
  ASSERT_TRUE(wait_until([&] { return !(id = find_program_window()).empty(); }, kStartLimit));
  std::optional<json> help;
  EXPECT_TRUE(wait_until(
      [&] {
        ::system(("xdotool windowactivate --sync " + id +
                  " >/dev/null 2>&1; xdotool key question >/dev/null 2>&1")
                     .c_str());
        help = run_step(R"js(
          for (let i = 0; i < 20 && !document.querySelector("[role=dialog]"); i++)
            await new Promise((resolve) => setTimeout(resolve, 50));
          return document.querySelector("[role=dialog]")?.getAttribute("aria-label") ?? null;
        )js");
        return help && (*help)["result"] == "Atajos de teclado";
      },
      kStartLimit))
      << (help ? help->dump() : "no answer");

  const json console = console_lines(latest_page(pid));
  ASSERT_EQ(console.size(), 1u) << console;
  const std::string line = console[0];
  EXPECT_TRUE(line.starts_with("warn [atajo global] ")) << line;
  EXPECT_NE(line.find("another program holds it"), std::string::npos) << line;
  EXPECT_TRUE(process_alive(pid));

  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_for_exit(pid, kExitLimit), 0);
}

}  // namespace
