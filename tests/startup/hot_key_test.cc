// The global hot key when another program holds it already: the page says so
// on its console, once, and everything else goes on as usual.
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
