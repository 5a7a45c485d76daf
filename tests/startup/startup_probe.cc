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
//   NIRAL_TEST_LOCAL_STORAGE=<json>  an object of local-storage keys and values that
//                                   every page gets before its own script runs
//   NIRAL_TEST_STEPS=<folder>       once the page has settled, runs <folder>/1.json,
//                                   2.json, … in "main" as each appears, one after
//                                   the other: {"script": <body of an async function>,
//                                   "dialogs": [true, false, …]}; reports "step" with
//                                   its result. The page's confirm and alert dialogs
//                                   are answered in place of the user, confirms with
//                                   the latest step's "dialogs" in turn (then false),
//                                   and each is reported as "dialog". A step with
//                                   "window": <label> runs in that window instead
//   NIRAL_TEST_SHELL_DIALOGS=1      with NIRAL_TEST_STEPS: the pages' dialogs are the
//                                   shell's own, for the user (the test) to answer;
//                                   each is reported as "native-dialog" when it shows
//   NIRAL_TEST_UPDATE_ENDPOINT, NIRAL_TEST_UPDATE_CA
//                                   the updater's endpoint and only trusted authority
//   NIRAL_TEST_UPDATE_PUBKEY=<key>  the updater's public key
//   NIRAL_TEST_VERSION=<version>    the version the program says it is
//   NIRAL_TEST_POLL_MS=<ms>         how often the page is looked at (default 50);
//                                   benchmarks look seldom, so that the looking
//                                   weighs nothing in what they measure
#include <fcntl.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/app.h"
#include "platform/window.h"
#include "probe_script.h"
#include "shell/backend_process.h"
#include "shell/run.h"
#include "tests/plugins/updater_test_hooks.h"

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

// Gives every page the probe script (after the test's local-storage values,
// when there are any); it offers no command.
class PageProbePlugin final : public niral::platform::Plugin {
 public:
  explicit PageProbePlugin(std::optional<json> storage) : storage_(std::move(storage)) {}
  std::string name() const override { return "sonda-arranque"; }
  std::vector<niral::platform::Command> commands() override { return {}; }
  std::string page_script() const override {
    const std::string preset =
        storage_ ? "window.__niralTestStorage = " + storage_->dump() + ";\n" : std::string();
    return preset + kPageProbeScript;
  }

 private:
  std::optional<json> storage_;
};

constexpr const char* kPageFacts = R"js(
  const chip = document.querySelector(".chip-source[data-source]");
  const update = document.querySelector("button.update");
  const startup = window.__niralStartup ?? {};
  if (window.niralShell && startup.version === undefined) {
    startup.version = null;
    window.niralShell.invoke("plugin:app|version").then(
      (version) => { startup.version = version; },
      (error) => { startup.version = `error: ${error}`; });
  }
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
    // Asked only once the page has drawn: asking a canvas without a context
    // would make one with other settings than the page's.
    antialias: (() => {
      const canvas = startup.firstFrameAt ? document.querySelector("canvas") : null;
      const gl = canvas && (canvas.getContext("webgl2") ?? canvas.getContext("webgl"));
      return gl ? gl.getContextAttributes()?.antialias ?? null : null;
    })(),
    sources: startup.sources ?? [],
    update: update ? { label: update.textContent, title: update.title, disabled: update.disabled } : null,
    updateLabels: startup.updateLabels ?? [],
    notice: document.querySelector(".notice-toast")?.textContent ?? null,
    console: startup.console ?? [],
    version: startup.version ?? null,
  };
)js";

// Answers the pages' confirm and alert dialogs in place of the user and
// reports each one: the webviews' own dialogs would wait for a person.
class DialogAnswers {
 public:
  explicit DialogAnswers(Report report) : report_(std::move(report)) {}

  void expect(std::deque<bool> answers) { answers_ = std::move(answers); }

  // Takes over the dialogs of every webview that is not taken over yet.
  void watch_web_views() {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      attach(GTK_WIDGET(item->data));
    }
    g_list_free(windows);
  }

 private:
  static constexpr const char* kTaken = "niral-test-dialogs";

  void attach(GtkWidget* widget) {
    if (WEBKIT_IS_WEB_VIEW(widget)) {
      if (g_object_get_data(G_OBJECT(widget), kTaken) == nullptr) {
        g_object_set_data(G_OBJECT(widget), kTaken, this);
        // In place of the shell's own dialogs, which wait for a person.
        const guint signal = g_signal_lookup("script-dialog", WEBKIT_TYPE_WEB_VIEW);
        while (const gulong handler = g_signal_handler_find(widget, G_SIGNAL_MATCH_ID, signal, 0,
                                                            nullptr, nullptr, nullptr)) {
          g_signal_handler_disconnect(widget, handler);
        }
        g_signal_connect(widget, "script-dialog", G_CALLBACK(&DialogAnswers::on_dialog), this);
      }
      return;
    }
    if (!GTK_IS_CONTAINER(widget)) return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr; child = child->next) {
      attach(GTK_WIDGET(child->data));
    }
    g_list_free(children);
  }

  static gboolean on_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto& self = *static_cast<DialogAnswers*>(data);
    const char* message = webkit_script_dialog_get_message(dialog);
    json line = {{"event", "dialog"}, {"message", message != nullptr ? message : ""}};
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
      case WEBKIT_SCRIPT_DIALOG_ALERT:
        line["kind"] = "alert";
        break;
      case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: {
        const bool answer = !self.answers_.empty() && self.answers_.front();
        if (!self.answers_.empty()) self.answers_.pop_front();
        webkit_script_dialog_confirm_set_confirmed(dialog, answer);
        line["kind"] = "confirm";
        line["answer"] = answer;
        break;
      }
      case WEBKIT_SCRIPT_DIALOG_PROMPT:
        line["kind"] = "prompt";
        break;
    }
    self.report_.write(line);
    return TRUE;
  }

  Report report_;
  std::deque<bool> answers_;
};

// Reports each dialog window of the shell once, as it shows: its title,
// whether it is modal and over which window, its text and its buttons.
class NativeDialogs {
 public:
  explicit NativeDialogs(Report report) : report_(std::move(report)) {}

  void look() {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)) &&
          g_object_get_data(G_OBJECT(item->data), kSeen) == nullptr) {
        g_object_set_data(G_OBJECT(item->data), kSeen, this);
        report(GTK_WINDOW(item->data));
      }
    }
    g_list_free(windows);
  }

 private:
  static constexpr const char* kSeen = "niral-test-seen";

  // The labels of the buttons inside `widget`, in the order they are laid out.
  static void collect_buttons(GtkWidget* widget, json& labels) {
    if (GTK_IS_BUTTON(widget)) {
      const char* label = gtk_button_get_label(GTK_BUTTON(widget));
      labels.push_back(label != nullptr ? label : "");
      return;
    }
    if (!GTK_IS_CONTAINER(widget)) return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr; child = child->next) {
      collect_buttons(GTK_WIDGET(child->data), labels);
    }
    g_list_free(children);
  }

  void report(GtkWindow* dialog) const {
    json buttons = json::array();
    collect_buttons(GTK_WIDGET(dialog), buttons);
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    GtkWindow* parent = gtk_window_get_transient_for(dialog);
    const char* title = gtk_window_get_title(dialog);
    const char* parent_title = parent != nullptr ? gtk_window_get_title(parent) : nullptr;
    report_.write({{"event", "native-dialog"},
                   {"title", title != nullptr ? title : ""},
                   {"modal", gtk_window_get_modal(dialog) == TRUE},
                   {"parent", parent_title != nullptr ? parent_title : ""},
                   {"message", text != nullptr ? text : ""},
                   {"buttons", buttons}});
    g_free(text);
  }

  Report report_;
};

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
    if (const auto poll = environment("NIRAL_TEST_POLL_MS")) {
      poll_milliseconds_ =
          std::max(1U, static_cast<unsigned>(std::strtoul(poll->c_str(), nullptr, 10)));
    }
    if (const auto steps = environment("NIRAL_TEST_STEPS")) {
      steps_ = *steps;
      if (environment("NIRAL_TEST_SHELL_DIALOGS")) {
        native_dialogs_ = std::make_unique<NativeDialogs>(report_);
      } else {
        dialogs_ = std::make_unique<DialogAnswers>(report_);
      }
    }
  }

  void start() {
    g_timeout_add(poll_milliseconds_, &PageWatch::on_tick, this);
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
    if (dialogs_) dialogs_->watch_web_views();
    if (native_dialogs_) native_dialogs_->look();
    niral::platform::Window* main = app_.window("main");
    if (main == nullptr || main->is_loading()) return;
    if (page_) {
      main->evaluate_script("location.replace(" + json(*page_).dump() + ");");
      report_.write({{"event", "navigating"}, {"address", *page_}});
      page_.reset();
      return;
    }
    if (settled_) run_next_step(*main);
    if (asking_) return;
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

  // Runs the test's next step once its file is there and the one before has ended.
  void run_next_step(niral::platform::Window& main) {
    if (!steps_ || step_running_) return;
    const std::filesystem::path file = *steps_ / (std::to_string(next_step_) + ".json");
    if (!std::filesystem::exists(file)) return;
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    const json step = json::parse(text.str(), nullptr, false);
    const int number = next_step_++;
    if (!step.is_object() || !step.contains("script") || !step["script"].is_string()) {
      report_.write({{"event", "step"}, {"step", number}, {"error", "not a step: " + text.str()}});
      return;
    }
    std::deque<bool> answers;
    for (const auto& answer : step.value("dialogs", json::array())) {
      answers.push_back(answer == true);
    }
    if (dialogs_) dialogs_->expect(std::move(answers));
    niral::platform::Window* window = &main;
    if (step.contains("window")) {
      window = app_.window(step.value("window", std::string()));
      if (window == nullptr) {
        report_.write({{"event", "step"}, {"step", number}, {"error", "no such window"}});
        return;
      }
    }
    step_running_ = true;
    window->evaluate_async(step["script"].get<std::string>(),
                           [this, number](niral::platform::Result<json> result) {
                             step_running_ = false;
                             json line = {{"event", "step"}, {"step", number}};
                             if (result) {
                               line["result"] = *result;
                             } else {
                               line["error"] = result.error().message;
                             }
                             report_.write(line);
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
  unsigned poll_milliseconds_ = kPollMilliseconds;
  bool asking_ = false;
  bool settled_ = false;
  json last_;
  std::optional<std::filesystem::path> steps_;
  std::unique_ptr<DialogAnswers> dialogs_;
  std::unique_ptr<NativeDialogs> native_dialogs_;
  int next_step_ = 1;
  bool step_running_ = false;
};

}  // namespace

int main() {
  niral::shell::StartupHooks hooks;
  hooks.adjust_updater = niral::plugins::apply_updater_test_environment;
  if (environment("NIRAL_TEST_FATAL_CONTEXT")) {
    hooks.context_thread_body =
        [](niral::config::EmbeddedAssets) -> niral::platform::ApplicationContext {
      throw std::runtime_error("fallo provocado por la prueba");
    };
  }
  const auto report_path = environment("NIRAL_TEST_REPORT");
  std::optional<json> storage;
  if (const auto preset = environment("NIRAL_TEST_LOCAL_STORAGE")) {
    storage = json::parse(*preset, nullptr, false);
    if (!storage->is_object()) {
      std::fprintf(stderr, "NIRAL_TEST_LOCAL_STORAGE is not a JSON object\n");
      return 64;
    }
  }
  hooks.extend = [reporting = report_path.has_value(), storage,
                  pubkey = environment("NIRAL_TEST_UPDATE_PUBKEY"),
                  version = environment("NIRAL_TEST_VERSION")](
                     niral::platform::Builder& builder,
                     niral::platform::ApplicationContext& context) {
    if (pubkey) context.config.plugins["updater"]["pubkey"] = *pubkey;
    if (version) context.config.version = *version;
    if (reporting) builder.plugin(std::make_unique<PageProbePlugin>(storage));
  };
  if (report_path) {
    auto watch = std::make_shared<std::unique_ptr<PageWatch>>();
    const Report report(*report_path);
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
