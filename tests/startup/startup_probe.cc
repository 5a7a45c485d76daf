// The test build of the process entry: the program's own start-up (`run_with`
// with the real plugins, configuration, page and backend supervisor), plus the
// switches the start-up tests and the start-up benchmark need. None of this is
// compiled into `niral`. Like the program, it reads no argument.
//
// Environment switches:
//   NIRAL_TEST_FATAL_CONTEXT=1      the configuration thread stops on a fatal error
//   NIRAL_TEST_REPORT=<file>        appends one JSON line per observation to <file>:
//                                   "ready", "page" (whenever what the page shows
//                                   changes), "settled", "restarting", "exit"
//   NIRAL_TEST_RESTART_MARKER=<f>   once the page has settled, if <f> does not
//                                   exist: creates it and calls
//                                   "plugin:process|restart" from the page of "main"
//   NIRAL_TEST_WATCHDOG=<seconds>   ends the program with code 3 after this long
//                                   (default 120; 0: never, for long benchmarks)
//   NIRAL_TEST_PAGE=<address>       once the first page of "main" has loaded, opens
//                                   this address of the asset store in its place
//                                   (e.g. "/?sim&perf" for the large simulated world)
#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/app.h"
#include "platform/window.h"
#include "probe_script.h"
#include "shell/backend_process.h"
#include "shell/run.h"

namespace {

using niral::platform::App;
using niral::platform::RunEvent;
using nlohmann::json;

constexpr unsigned kWatchdogSeconds = 120;
constexpr unsigned kPollMilliseconds = 50;

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// One JSON object per line, each written with a single append so that the
// lines of a restarted instance never interleave with the old one's.
class Report {
 public:
  explicit Report(std::string path) : path_(std::move(path)) {}

  void write(json line) const {
    line["pid"] = ::getpid();
    line["at"] = g_get_real_time() / 1000;  // milliseconds since the epoch
    const std::string text = line.dump() + "\n";
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
  }

 private:
  std::string path_;
};

// Gives every page the probe script; it offers no command.
class PageProbePlugin final : public niral::platform::Plugin {
 public:
  std::string name() const override { return "sonda-arranque"; }
  std::vector<niral::platform::Command> commands() override { return {}; }
  std::string page_script() const override { return kPageProbeScript; }
};

constexpr const char* kPageFacts = R"js(
  const chip = document.querySelector(".chip-source[data-source]");
  const startup = window.__niralStartup ?? {};
  return {
    source: chip ? chip.dataset.source : null,
    label: chip ? chip.textContent : null,
    title: document.title,
    canvas: document.querySelector("canvas") !== null,
    shellLabel: window.niralShell ? window.niralShell.label : null,
    firstFrameAt: startup.firstFrameAt ?? null,
    firstDrawAt: startup.firstDrawAt ?? null,
    loadedAt: startup.loadedAt ?? null,
    timeOrigin: performance.timeOrigin,
    glMs: startup.glMs ?? 0,
    programs: startup.programs ?? 0,
    sources: startup.sources ?? [],
  };
)js";

bool backend_child_held(App& app) {
  const auto state = app.try_state<niral::shell::BackendProcess>();
  return state != nullptr && state->holds_child();
}

// Watches the page of "main" from the main loop and reports what it shows.
class PageWatch {
 public:
  PageWatch(App& app, Report report, std::optional<std::string> restart_marker,
            std::optional<std::string> page)
      : app_(app),
        report_(std::move(report)),
        restart_marker_(std::move(restart_marker)),
        page_(std::move(page)) {
    if (const auto seconds = environment("NIRAL_TEST_WATCHDOG")) {
      watchdog_seconds_ = static_cast<unsigned>(std::strtoul(seconds->c_str(), nullptr, 10));
    }
  }

  void start() {
    g_timeout_add(kPollMilliseconds, &PageWatch::on_tick, this);
    if (watchdog_seconds_ > 0) {
      g_timeout_add_seconds(watchdog_seconds_, &PageWatch::on_watchdog, this);
    }
  }

 private:
  static gboolean on_tick(gpointer data) {
    static_cast<PageWatch*>(data)->tick();
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_watchdog(gpointer data) {
    auto& watch = *static_cast<PageWatch*>(data);
    watch.report_.write({{"event", "watchdog"}, {"seconds", watch.watchdog_seconds_}});
    watch.app_.exit(3);
    return G_SOURCE_REMOVE;
  }

  void tick() {
    niral::platform::Window* main = app_.window("main");
    if (asking_ || main == nullptr || main->is_loading()) return;
    if (page_) {
      main->evaluate_script("location.replace(" + json(*page_).dump() + ");");
      report_.write({{"event", "navigating"}, {"address", *page_}});
      page_.reset();
      return;
    }
    asking_ = true;
    main->evaluate_async(kPageFacts, [this](niral::platform::Result<json> facts) {
      asking_ = false;
      if (!facts || *facts == last_) return;
      last_ = *facts;
      report_.write({{"event", "page"}, {"page", last_}});
      const json& source = last_["source"];
      if (!settled_ && (source == "sim" || source == "server") &&
          !last_["firstFrameAt"].is_null()) {
        settled_ = true;
        report_.write({{"event", "settled"}});
        restart_once();
      }
    });
  }

  void restart_once() {
    if (!restart_marker_ || std::filesystem::exists(*restart_marker_)) return;
    std::ofstream(*restart_marker_) << ::getpid() << "\n";
    report_.write({{"event", "restarting"}});
    niral::platform::Window* main = app_.window("main");
    if (main == nullptr) return;
    // The call ends the loop, so its promise may never settle.
    main->evaluate_async(
        "window.niralShell.invoke('plugin:process|restart').catch((error) => {"
        " window.__niralRestartError = String(error); });"
        "return true;",
        [](niral::platform::Result<json>) {});
  }

  App& app_;
  Report report_;
  std::optional<std::string> restart_marker_;
  std::optional<std::string> page_;
  unsigned watchdog_seconds_ = kWatchdogSeconds;
  bool asking_ = false;
  bool settled_ = false;
  json last_;
};

}  // namespace

int main() {
  niral::shell::StartupHooks hooks;
  if (environment("NIRAL_TEST_FATAL_CONTEXT")) {
    hooks.context_thread_body =
        [](niral::config::EmbeddedAssets) -> niral::platform::ApplicationContext {
      throw std::runtime_error("fallo provocado por la prueba");
    };
  }
  if (const auto report_path = environment("NIRAL_TEST_REPORT")) {
    auto watch = std::make_shared<std::unique_ptr<PageWatch>>();
    const Report report(*report_path);
    hooks.extend = [](niral::platform::Builder& builder, niral::platform::ApplicationContext&) {
      builder.plugin(std::make_unique<PageProbePlugin>());
    };
    hooks.observe = [watch, report, marker = environment("NIRAL_TEST_RESTART_MARKER"),
                     page = environment("NIRAL_TEST_PAGE")](App& app, RunEvent event) {
      if (event == RunEvent::Ready) {
        report.write({{"event", "ready"},
                      {"windows", app.window_labels()},
                      {"backendChild", backend_child_held(app)}});
        *watch = std::make_unique<PageWatch>(app, report, marker, page);
        (*watch)->start();
      } else {
        report.write({{"event", "exit"}, {"backendChild", backend_child_held(app)}});
      }
    };
  }
  niral::shell::run_with(std::move(hooks));
}
