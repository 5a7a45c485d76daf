// The process entry: the program is the shell library's `run`. Only the test
// command's build (NIRAL_AUTOMATION) honours the switch that lets a WebDriver
// client drive the main window.
#include <utility>

#include "shell/run.h"

int main() {
#ifdef NIRAL_AUTOMATION_SWITCH
  niral::shell::StartupHooks hooks;
  hooks.automation_switch = true;
  niral::shell::run_with(std::move(hooks));
#else
  niral::shell::run();
#endif
}
