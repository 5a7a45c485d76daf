// The shell's application (real configuration, embedded page, permission
// sets) driven from inside for the desktop tests. Prints one JSON report
// on standard output and exits.
//
//   niral_desktop_probe bridge             calls from "main", "compacto" and a third window
//   niral_desktop_probe remote-page        calls from "main" showing a page not ours
//   niral_desktop_probe storage-write V    stores V in the page's localStorage
//   niral_desktop_probe storage-read       reads it back
//   niral_desktop_probe plugins            a test plugin: worker commands, channels, events
//   niral_desktop_probe close-window       the user closes the only window
//   niral_desktop_probe restart [args…]    restarts once; the second run reports its arguments
//   niral_desktop_probe frames URL         frames inside "main" call the bridge; links and
//                                          navigations towards URL (another origin)
//   niral_desktop_probe shortcut-reload    the global shortcut across a reload of "main"
//   niral_desktop_probe navigations        "main" told to leave for about:blank, mail and
//                                          telephone links, about:srcdoc, the upper-case host
//   niral_desktop_probe big-calls          20 MiB calls from a frame and from "main", and
//                                          a 2 MiB one posted to the shell's handler directly
//   niral_desktop_probe download NAME      the page downloads a file under NAME
//   niral_desktop_probe throwing-setup     a setup hook that throws
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/application_context.h"
#include "platform/app.h"
#include "platform/app_internal.h"
#include "platform/bridge_protocol.h"
#include "platform/plugins/autostart_plugin.h"
#include "platform/plugins/global_shortcut_plugin.h"
#include "platform/window.h"
#include "probe_script.h"
#include "tests/support/glib_every.h"

namespace {

using niral::platform::App;
using niral::platform::Window;
using nlohmann::json;

// Seconds the watchdog allows for the whole run before it reports the step in progress and exits
// with code 2; it is armed once in main and progress does not reset it.
constexpr int kWatchdogSeconds = 90;
// One localStorage key for the storage-write and storage-read modes and for the navigation checks,
// so all of them look at the same entry.
constexpr const char* kStorageKey = "niral.prueba";

using niral::test_support::every;

// Chains the asynchronous steps of a mode and ends the run. Each helper records a step name for
// the watchdog message and looks its window up by label at call time. On any failure it writes
// "error" into the shared report and exits with code 2. It keeps references to the app and the
// report, so both must outlive it, as they do in main.
class Probe {
 public:
  Probe(App& app, json& report) : app_(app), report_(report) {}

  // Waits until the window's page has loaded and its bridge object exists.
  void when_ready(const std::string& label, std::function<void()> then) {
    // The label doubles as the once-only key, so a second wait on the same label without a new key
    // never runs its continuation.
    when_ready(label, label, std::move(then));
  }
  // The same, once per `key` (a window reloaded is waited for under a new key).
  void when_ready(const std::string& label, const std::string& key, std::function<void()> then) {
    step("waiting for window " + label);
    // Shared between the timer and the reply so only one readiness query is in flight; ticks that
    // come while a query is pending just keep the timer alive.
    auto checking = std::make_shared<bool>(false);
    every(100, [this, label, key, then, checking] {
      Window* window = app_.window(label);
      // A window that does not exist yet, such as one a bridge call is still creating, or one
      // still loading, only keeps the 100 ms poll going.
      if (*checking || window == nullptr || window->is_loading()) return true;
      *checking = true;
      // Ready means the page is fully loaded and the bridge object is injected. The __presses
      // clause means a page where the shortcut test has already set that variable is not taken as
      // ready, so after location.reload only the fresh page satisfies the wait.
      window->evaluate_async(
          "return document.readyState === 'complete' && typeof window.niralShell === 'object'"
          " && window.__presses === undefined;",
          [this, key, then, checking](niral::platform::Result<json> ready) {
            *checking = false;
            // The key is recorded before the continuation runs, so a later tick's query, or
            // another wait on the same key, does not run it a second time.
            if (ready.ok() && *ready == true && !done_.contains(key)) {
              done_.insert(key);
              then();
            }
          });
      // The tick that starts a query returns true, because the answer comes later; the timer ends
      // on the first tick after the key has been recorded.
      return !done_.contains(key);
    });
  }

  // Runs the bundled bridge probe script in the window's page, with the call list dumped into the
  // source as a JSON array literal of [command, args] pairs; the script's awaited value goes to
  // then as it is.
  void run_calls(const std::string& label, const json& calls, std::function<void(json)> then) {
    step("calling from " + label);
    Window* window = app_.window(label);
    // An earlier step may have closed the window, and a missing window ends the run with code 2.
    if (window == nullptr) return fail("window " + label + " is gone");
    window->evaluate_async(
        "return await (" + std::string(kBridgeProbeScript) + ")(" + calls.dump() + ");",
        [this, then](niral::platform::Result<json> results) {
          // Only an error of the evaluation itself ends the run; then is called only with a
          // successful value.
          if (!results) return fail("probe script failed: " + results.error().message);
          then(*results);
        });
  }

  // The body is written as an async function body: callers use return for the value and may await.
  void evaluate(const std::string& label, const std::string& body, std::function<void(json)> then) {
    step("evaluating in " + label);
    Window* window = app_.window(label);
    if (window == nullptr) return fail("window " + label + " is gone");
    window->evaluate_async(body, [this, then](niral::platform::Result<json> result) {
      if (!result) return fail("script failed: " + result.error().message);
      then(*result);
    });
  }

  // As evaluate, in the bridge's own script world, where the shell's message
  // handler is: what no page can do, to reach the shell past the page's side.
  void evaluate_in_bridge_world(const std::string& label, const std::string& body,
                                std::function<void(json)> then) {
    step("evaluating in the bridge world of " + label);
    Window* window = app_.window(label);
    if (window == nullptr) return fail("window " + label + " is gone");
    // Probe and continuation travel as one heap object because the GLib callback takes a single
    // user-data pointer; the callback takes ownership with unique_ptr, so it is freed on every
    // path.
    struct Call {
      Probe* probe;
      std::function<void(json)> then;
    };
    // Copied so that c_str yields a null-terminated world name for the call.
    const std::string world(niral::platform::kBridgeWorld);
    // The body length is passed explicitly. No argument dictionary, source URI or cancellable is
    // given; only the world name differs from a plain page evaluation.
    webkit_web_view_call_async_javascript_function(
        niral::platform::web_view_of(*window), body.c_str(), static_cast<gssize>(body.size()),
        nullptr, world.c_str(), nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          const std::unique_ptr<Call> call(static_cast<Call*>(data));
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), result, &error);
          // A null value means failure. The GError can still be null, hence the "no value" text;
          // it is freed here because nothing else owns it.
          if (value == nullptr) {
            call->probe->fail(std::string("script failed: ") +
                              (error != nullptr ? error->message : "no value"));
            if (error != nullptr) g_error_free(error);
            return;
          }
          // The JS value is turned into JSON text and parsed with exceptions off, so malformed
          // text becomes a discarded value instead of throwing, and a null text parses as JSON
          // null.
          char* text = jsc_value_to_json(value, 0);
          json parsed = json::parse(text != nullptr ? text : "null", nullptr, false);
          g_free(text);
          // The finish call hands over a full reference to the value, which is released once its
          // text has been taken.
          g_object_unref(value);
          call->then(std::move(parsed));
        },
        new Call{this, std::move(then)});
  }

  // Exit code 0; main prints the report after run_until_exit returns.
  void finish() { app_.exit(0); }

  // The report keeps whatever earlier steps wrote, plus this message; a later failure overwrites
  // "error".
  void fail(const std::string& message) {
    report_["error"] = message;
    app_.exit(2);
  }

  // Read by the watchdog in main to say where the run stalled.
  const std::string& current_step() const { return step_; }

 private:
  void step(std::string name) { step_ = std::move(name); }

  App& app_;
  json& report_;
  // Covers the time before the first wait begins.
  std::string step_ = "starting";
  // Keys whose continuation has run; never cleared, so each key fires at most once per run.
  std::set<std::string> done_;
};

// Builds the {options: {...}} arguments of create_webview_window for a small always-on-top window
// loading "/?compact". Bridge mode also passes "main", a label that already exists, and "cuarta",
// asked for from the third window.
json compact_window_options(const std::string& label) {
  return {{"options",
           {{"label", label},
            {"url", "/?compact"},
            {"title", "NIRAL · compacto"},
            {"width", 380},
            {"height", 640},
            {"minWidth", 300},
            {"minHeight", 320},
            {"alwaysOnTop", true},
            {"resizable", true}}}};
}

// Each stage starts only in the previous stage's continuation: main's calls, which include
// creating "compacto"; then compacto's calls, which include creating "tercera"; then tercera's
// calls; then the window list, compacto's page and its keep-above state. A window that never
// appears leaves the run to the watchdog.
void run_bridge(App& app, Probe& probe, json& report) {
  probe.when_ready("main", [&app, &probe, &report] {
    // Main's list mixes app information, window control of itself, process exit, plugin commands
    // not added in this mode, an unknown label "nadie", a show without a label, a plain command
    // and three window creations: a new label, the taken label "main" and one with no label at
    // all.
    const json main_calls = json::array({
        json::array({"plugin:app|version", json::object()}),
        json::array({"plugin:app|name", json::object()}),
        json::array({"plugin:app|identifier", json::object()}),
        json::array({"plugin:window|get_all_windows", json::object()}),
        json::array({"plugin:window|show", {{"label", "main"}}}),
        json::array({"plugin:window|unminimize", {{"label", "main"}}}),
        json::array({"plugin:window|set_focus", {{"label", "main"}}}),
        json::array({"plugin:window|close", {{"label", "main"}}}),
        json::array({"plugin:process|exit", {{"code", 0}}}),
        json::array({"plugin:global-shortcut|register_all", json::object()}),
        json::array({"plugin:tray|new", json::object()}),
        json::array({"plugin:window|set_focus", {{"label", "nadie"}}}),
        json::array({"plugin:window|show", json::object()}),
        json::array({"greet", json::object()}),
        json::array({"plugin:webview|create_webview_window", compact_window_options("compacto")}),
        json::array({"plugin:webview|create_webview_window", compact_window_options("main")}),
        json::array({"plugin:webview|create_webview_window", {{"options", {{"url", "/"}}}}}),
    });
    // Results are stored unjudged; the outer test compares them.
    probe.run_calls("main", main_calls, [&app, &probe, &report](json results) {
      report["main"] = std::move(results);
      probe.when_ready("compacto", [&app, &probe, &report] {
        // From the compact window: window control of itself, restart, autostart, a shortcut query,
        // the updater, creating "main" again and creating "tercera" from a relative URL.
        const json compact_calls = json::array({
            json::array({"plugin:app|version", json::object()}),
            json::array({"plugin:window|get_all_windows", json::object()}),
            json::array({"plugin:window|show", {{"label", "compacto"}}}),
            json::array({"plugin:window|unminimize", {{"label", "compacto"}}}),
            json::array({"plugin:window|set_focus", {{"label", "compacto"}}}),
            json::array(
                {"plugin:window|set_always_on_top", {{"label", "compacto"}, {"value", true}}}),
            json::array({"plugin:process|restart", json::object()}),
            json::array({"plugin:autostart|enable", json::object()}),
            json::array(
                {"plugin:global-shortcut|is_registered", {{"shortcut", "CommandOrControl+Alt+E"}}}),
            json::array({"plugin:updater|check", json::object()}),
            json::array({"plugin:webview|create_webview_window", compact_window_options("main")}),
            json::array({"plugin:webview|create_webview_window",
                         {{"options",
                           {{"label", "tercera"}, {"url", "index.html"}, {"title", "Tercera"}}}}}),
        });
        probe.run_calls("compacto", compact_calls, [&app, &probe, &report](json results) {
          report["compacto"] = std::move(results);
          probe.when_ready("tercera", [&app, &probe, &report] {
            // The third window asks for focus for itself, creates "cuarta" and sends an unknown
            // command.
            const json third_calls = json::array({
                json::array({"plugin:app|version", json::object()}),
                json::array({"plugin:window|get_all_windows", json::object()}),
                json::array({"plugin:window|set_focus", {{"label", "tercera"}}}),
                json::array(
                    {"plugin:webview|create_webview_window", compact_window_options("cuarta")}),
                json::array({"nonsense", json::object()}),
            });
            probe.run_calls("tercera", third_calls, [&app, &probe, &report](json results) {
              report["tercera"] = std::move(results);
              // Taken after all three call lists, so it shows which of the requested windows
              // exist.
              report["windows"] = app.window_labels();
              // Address, title, root element and module script source show which page compacto
              // actually shows.
              probe.evaluate(
                  "compacto",
                  "return {href: location.href, title: document.title,"
                  " root: document.getElementById('root') !== null,"
                  " script: document.querySelector('script[type=module]')?.getAttribute('src') ?? "
                  "null};",
                  [&app, &probe, &report](json page) {
                    report["compactoPage"] = std::move(page);
                    // The window manager applies keep-above asynchronously.
                    auto waited = std::make_shared<int>(0);
                    every(100, [&app, &probe, &report, waited] {
                      Window* compact = app.window("compacto");
                      const bool above = compact != nullptr && compact->is_always_on_top();
                      // For example, with no keep-above by the 200th tick the condition fails and
                      // false is reported.
                      if (!above && ++*waited < 200) return true;
                      report["compactoAlwaysOnTop"] = above;
                      probe.finish();
                      return false;
                    });
                  });
            });
          });
        });
      });
    });
  });
}

// Main's URL was set to about:blank in main(), so these calls and the final address show what the
// shell does for a page the application did not serve.
void run_remote_page(Probe& probe, json& report) {
  probe.when_ready("main", [&probe, &report] {
    const json calls = json::array({
        json::array({"plugin:app|version", json::object()}),
        json::array({"plugin:window|show", {{"label", "main"}}}),
        json::array({"plugin:webview|create_webview_window", compact_window_options("compacto")}),
        json::array({"greet", json::object()}),
    });
    probe.run_calls("main", calls, [&probe, &report](json results) {
      report["main"] = std::move(results);
      probe.evaluate("main", "return location.href;", [&probe, &report](json href) {
        report["href"] = std::move(href);
        probe.finish();
      });
    });
  });
}

// An empty value means read mode, so storage-write with an empty argument behaves like
// storage-read. For example, value "hola" builds setItem with the key and "hola", then returns
// getItem. Both strings go through json dump, so they are valid JS string literals.
void run_storage(Probe& probe, json& report, const std::string& value) {
  probe.when_ready("main", [&probe, &report, value] {
    const std::string key = json(kStorageKey).dump();
    const std::string body = value.empty()
                                 ? "return localStorage.getItem(" + key + ");"
                                 : "localStorage.setItem(" + key + ", " + json(value).dump() +
                                       "); return localStorage.getItem(" + key + ");";
    probe.evaluate("main", body, [&probe, &report](json stored) {
      report["stored"] = std::move(stored);
      probe.finish();
    });
  });
}

// A plugin of the tests only, granted to "main" by the probe: a blocking
// command that streams to a channel and emits an event from its worker
// thread, and a command that throws.
class ProbePlugin final : public niral::platform::Plugin {
 public:
  // Commands of this plugin are addressed as plugin:sonda|<command>, matching the grants in
  // grant_probe_plugin.
  std::string name() const override { return "sonda"; }
  std::vector<niral::platform::Command> commands() override {
    using niral::platform::CommandCall;
    using niral::platform::CommandResult;
    using niral::platform::CommandThread;
    // Three commands: slow on a worker thread, and boom and needs_channel on the main thread.
    return {
        {"slow", CommandThread::Worker,
         [this](const CommandCall& call) -> CommandResult {
           // If the call's onEvent argument cannot be used as a channel, the channel error is
           // returned as the command's result.
           auto channel = call.channel("onEvent");
           if (!channel) return channel.error();
           // Two channel messages and then one event: the page script waits for these three items.
           channel->send({{"event", "Started"}});
           channel->send({{"event", "Finished"}});
           call.app.emit("sonda-evento", {{"from", call.window_label}});
           // Compared with the thread id recorded in init, so the value is true when the worker
           // ran on a thread other than the one init ran on.
           return json{{"offMainThread", std::this_thread::get_id() != main_thread_}};
         }},
        {"boom", CommandThread::Main,
         [](const CommandCall&) -> CommandResult { throw std::runtime_error("kaput"); }},
        {"needs_channel", CommandThread::Main,
         [](const CommandCall& call) -> CommandResult {
           // Given a number for onEvent by the page, this shows the error the channel lookup
           // produces.
           auto channel = call.channel("onEvent");
           if (!channel) return channel.error();
           return json(nullptr);
         }},
    };
  }
  // Records the thread init runs on; slow compares against it.
  niral::platform::Result<void> init(App&) override {
    main_thread_ = std::this_thread::get_id();
    return {};
  }

 private:
  // Holds a default-constructed id until init runs.
  std::thread::id main_thread_;
};

// Appends one grant per command under the identifier "probe", with local execution context and
// only windows matching "main"; it pushes onto existing lists, so other grants for the same
// command stay.
void grant_probe_plugin(niral::platform::PermissionTable& table) {
  for (const char* command :
       {"plugin:sonda|slow", "plugin:sonda|boom", "plugin:sonda|needs_channel"}) {
    table.allowed[command].push_back(
        niral::platform::CommandGrant{"probe",
                                      niral::platform::ExecutionContext::Local,
                                      {niral::platform::WindowPattern("main")},
                                      {}});
  }
}

// The page listens for the plugin's event, calls slow with a function as onEvent, and waits up to
// 100 × 20 ms = 2 s for three items. It then unsubscribes and calls boom, and needs_channel with a
// number for onEvent. outcome turns each rejection into a reported value instead of ending the
// script.
void run_plugins(Probe& probe, json& report) {
  probe.when_ready("main", [&probe, &report] {
    const std::string body = R"js(
      const got = [];
      const off = window.niralShell.listen("sonda-evento", (e) => got.push(["event", e]));
      const outcome = async (promise) => {
        try { return { ok: true, value: await promise }; }
        catch (error) { return { ok: false, error: String(error) }; }
      };
      const slow = await outcome(window.niralShell.invoke("plugin:sonda|slow",
          { onEvent: (m) => got.push(["channel", m]) }));
      for (let i = 0; i < 100 && got.length < 3; i++) {
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
      off();
      return {
        slow, got,
        boom: await outcome(window.niralShell.invoke("plugin:sonda|boom")),
        noChannel: await outcome(window.niralShell.invoke("plugin:sonda|needs_channel", { onEvent: 5 })),
      };
    )js";
    probe.evaluate("main", body, [&probe, &report](json result) {
      report["plugins"] = std::move(result);
      probe.finish();
    });
  });
}

// Each frame asks for what only "main" may do, then tells the top document.
std::string frame_document(const std::string& name) {
  // The name is placed between single quotes inside the script, so callers pass plain words such
  // as "srcdoc" and "data". "handler" reports the type of window.webkit as the frame sees it, and
  // the results go to the parent with target "*".
  return "<!doctype html><script>(async () => {"
         "const results = [];"
         "for (const [command, args] of [['plugin:autostart|enable', {}],"
         "    ['plugin:window|set_always_on_top', {label: 'main', value: true}]]) {"
         "  if (!window.niralShell) { results.push({command, ok: false, error: 'no niralShell'}); "
         "continue; }"
         "  try { const value = await window.niralShell.invoke(command, args);"
         "        results.push({command, ok: true, value: value ?? null}); }"
         "  catch (error) { results.push({command, ok: false, error: String(error)}); }"
         "}"
         "parent.postMessage({frame: '" +
         name +
         "', handler: typeof window.webkit, results}, '*');"
         "})();</script>";
}

// Three frames are added to main: one by srcdoc, one by a data: URL and one served from `outside`
// at /marco. The page waits until all three have posted or 30 s pass. The top document then asks
// for autostart state and for a window at the outside address. Paths are appended directly, so
// `outside` is an origin without a trailing slash.
void run_frames(App& app, Probe& probe, json& report, const std::string& outside) {
  probe.when_ready("main", [&app, &probe, &report, outside] {
    const std::string body = R"js(
      const outside = )js" + json(outside).dump() +
                             R"js(;
      const frames = {};
      const arrived = new Promise((resolve) => {
        window.addEventListener("message", (event) => {
          if (!event.data || typeof event.data.frame !== "string") return;
          frames[event.data.frame] = { handler: event.data.handler, results: event.data.results };
          if (Object.keys(frames).length === 3) resolve();
        });
      });
      const add = (attributes) => {
        const frame = document.createElement("iframe");
        Object.assign(frame, attributes);
        document.body.appendChild(frame);
      };
      add({ srcdoc: )js" + json(frame_document("srcdoc")).dump() +
                             R"js( });
      add({ src: "data:text/html," + encodeURIComponent()js" +
                             json(frame_document("data")).dump() + R"js() });
      add({ src: outside + "/marco" });
      await Promise.race([arrived, new Promise((resolve) => setTimeout(resolve, 30000))]);

      const outcome = async (promise) => {
        try { return { ok: true, value: (await promise) ?? null }; }
        catch (error) { return { ok: false, error: String(error) }; }
      };
      const top = await outcome(window.niralShell.invoke("plugin:autostart|is_enabled"));
      const window_outside = await outcome(window.niralShell.invoke(
          "plugin:webview|create_webview_window",
          { options: { label: "ajena", url: outside + "/ventana", title: "Ajena" } }));
      return { frames, top, windowOutside: window_outside };
    )js";
    // mainOnTop is read after the frames asked to set main always on top, so it shows whether any
    // frame call took effect.
    probe.evaluate("main", body, [&app, &probe, &report, outside](json result) {
      report["bridge"] = std::move(result);
      report["mainOnTop"] = app.window("main")->is_always_on_top();
      // Leaving the application three ways: a link the user follows, a script
      // that sets the address, a page that asks for a new window.
      probe.evaluate(
          "main",
          "const link = document.createElement('a');"
          "link.href = " +
              json(outside + "/enlace").dump() +
              "; link.textContent = 'fuera'; document.body.appendChild(link); link.click();"
              "return true;",
          [&app, &probe, &report, outside](json) {
            // The address change is deferred with setTimeout 0 so the evaluation returns its value
            // before the page starts to leave.
            probe.evaluate("main",
                           "setTimeout(() => { location.href = " + json(outside + "/guion").dump() +
                               "; }, 0); window.open(" + json(outside + "/nueva").dump() +
                               "); return true;",
                           [&app, &probe, &report](json) {
                             // Whatever was going to load has had its chance.
                             auto waited = std::make_shared<int>(0);
                             // 40 ticks of 100 ms, about 4 s, then main's address and the window
                             // list are recorded.
                             every(100, [&app, &probe, &report, waited] {
                               if (++*waited < 40) return true;
                               report["mainAddress"] = app.window("main")->page_uri();
                               report["windows"] = app.window_labels();
                               probe.finish();
                               return false;
                             });
                           });
          });
    });
  });
}

// After `script` has run in "main" and whatever it started has had its time:
// the address "main" shows, whether it is still the same page, and what the
// page's storage holds.
void navigate_and_report(App& app, Probe& probe, json& report, const std::string& key,
                         const std::string& script, std::function<void()> then) {
  // The marker is set before the script, and a page that replaced this one lacks it, so samePage
  // tells a real navigation from a refused one.
  probe.evaluate(
      "main", "window.__mismaPagina = true;" + script + " return true;",
      [&app, &probe, &report, key, then](json) {
        // 20 ticks of 100 ms, about 2 s, for the navigation to happen or not.
        auto waited = std::make_shared<int>(0);
        every(100, [&app, &probe, &report, key, then, waited] {
          if (++*waited < 20) return true;
          // Reading storage can throw on some pages, so the error text is reported in its place
          // instead of failing the evaluation.
          probe.evaluate(
              "main",
              "return {href: location.href, samePage: window.__mismaPagina === true,"
              " shell: typeof window.niralShell, root: !!document.getElementById('root'),"
              " stored: (() => { try { return localStorage.getItem(" +
                  json(kStorageKey).dump() + "); } catch (error) { return String(error); } })()};",
              [&report, key, then](json shown) {
                report[key] = std::move(shown);
                then();
              });
          return false;
        });
      });
}

std::string click_link(const std::string& address) {
  // The link is added and clicked, so the navigation is one a user would start.
  return "const link = document.createElement('a'); link.href = " + json(address).dump() +
         "; link.textContent = 'enlace'; document.body.appendChild(link); link.click();";
}

std::string set_location(const std::string& address) {
  // Deferred with setTimeout 0, so the evaluation answers before the page goes away.
  return "setTimeout(() => { location.href = " + json(address).dump() + "; }, 0);";
}

// Each way of leaving the page, one after the other, with the page's storage
// holding a value of its own.
void navigate_from(App& app, Probe& probe, json& report, std::size_t step) {
  // Built once; each entry's key names its entry in the report. The steps run in this order, each
  // started from the previous one's continuation.
  static const std::vector<std::pair<std::string, std::string>> steps = {
      {"aboutBlank", set_location("about:blank")},
      {"mailto", click_link("mailto:alguien@example.com")},
      {"tel", click_link("tel:+34600000000")},
      {"srcdocScript", set_location("about:srcdoc")},
      {"srcdocLink", click_link("about:srcdoc")},
      {"upperHostScript", set_location("niral://LOCALHOST/")},
      {"upperHostLink", click_link("niral://LocalHost/index.html")},
  };
  // Step 0 to 6 each report, and step 7, equal to the table's size, ends the run.
  if (step == steps.size()) return probe.finish();
  navigate_and_report(
      app, probe, report, steps[step].first, steps[step].second,
      [&app, &probe, &report, step] { navigate_from(app, probe, report, step + 1); });
}

// Storage is given the page's own value before the first step, so each report shows whether that
// value is still there afterwards.
void run_navigations(App& app, Probe& probe, json& report) {
  probe.when_ready("main", [&app, &probe, &report] {
    probe.evaluate(
        "main",
        "localStorage.setItem(" + json(kStorageKey).dump() + ", 'antes de salir'); return true;",
        [&app, &probe, &report](json) { navigate_from(app, probe, report, 0); });
  });
}

// A frame and the top-level document each send a 20 MiB call; the page's own
// small call is answered all the same.
void run_big_calls(Probe& probe, json& report) {
  // "x" repeated 20 × 1024 × 1024 gives 20,971,520 characters. The frame tries that size and then
  // 512 KiB and posts both outcomes. The top document sends its own huge call and then a small
  // one. A frame that never reports leaves null after 30 s.
  probe.when_ready("main", [&probe, &report] {
    const std::string body = R"js(
      const huge = "x".repeat(20 * 1024 * 1024);
      const outcome = async (promise) => {
        try { return { ok: true, value: (await promise) ?? null }; }
        catch (error) { return { ok: false, error: String(error) }; }
      };
      const fromFrame = new Promise((resolve) => {
        window.addEventListener("message", (event) => {
          if (event.data && event.data.frame === "grande") resolve(event.data.results);
        });
      });
      const frame = document.createElement("iframe");
      frame.srcdoc = "<script>(async () => { const results = [];" +
        "for (const size of [20 * 1024 * 1024, 512 * 1024]) {" +
        " try { await window.niralShell.invoke('plugin:app|version', {relleno: 'x'.repeat(size)});" +
        " results.push({ok: true}); }" +
        " catch (error) { results.push({ok: false, error: String(error)}); } }" +
        "parent.postMessage({frame: 'grande', results}, '*'); })();</" + "script>";
      document.body.appendChild(frame);
      const own = await outcome(window.niralShell.invoke("plugin:app|version", { relleno: huge }));
      const small = await outcome(window.niralShell.invoke("plugin:app|version"));
      const frameResults = await Promise.race([fromFrame, new Promise((r) => setTimeout(() => r(null), 30000))]);
      return { own, small, frame: frameResults };
    )js";
    probe.evaluate("main", body, [&probe, &report](json result) {
      report["calls"] = std::move(result);
      // Straight to the shell's message handler, past the relay's own check
      // of the size: the shell refuses the huge call by itself.
      const std::string direct = R"js(
        const handler = window.webkit.messageHandlers.)js" +
                                 std::string(niral::platform::kMessageHandlerName) + R"js(;
        const outcome = async (promise) => {
          try { return { ok: true, value: (await promise) ?? null }; }
          catch (error) { return { ok: false, error: typeof error === "string" ? error : error.message }; }
        };
        const post = (args) => outcome(handler.postMessage({
          command: "plugin:app|version", args, page: "", top: true, address: location.href }));
        return { huge: await post({ relleno: "x".repeat(2 * 1024 * 1024) }), small: await post({}) };
      )js";
      // The result goes into "direct" next to the page-side "calls", and the run ends.
      probe.evaluate_in_bridge_world("main", direct, [&probe, &report](json posted) {
        report["direct"] = std::move(posted);
        probe.finish();
      });
    });
  });
}

// The page downloads a small file under `name`, as "Descargar .md" does, and
// reports what the shell told it and the notice it showed.
void run_download(Probe& probe, json& report, const std::string& name) {
  probe.when_ready("main", [&probe, &report, name] {
    // Waits up to 500 × 20 ms = 10 s for the source chip, then two animation frames, then
    // dismisses the toast and waits up to 2 s for it to vanish. The download listener is attached
    // before the click. The shell's reply is awaited for 20 s, and the toast for up to 250 × 20 ms
    // = 5 s.
    const std::string body = R"js(
      const name = )js" + json(name).dump() +
                             R"js(;
      const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
      // Once the page has its world (the simulator tells its own notice as it
      // starts), that notice is clicked away, so the one read below is the
      // download's.
      const source = () => document.querySelector(".chip-source[data-source]")?.dataset.source;
      for (let i = 0; i < 500 && source() !== "sim" && source() !== "server"; i++) await pause(20);
      await frame();
      await frame();
      document.querySelector(".notice-toast")?.click();
      for (let i = 0; i < 100 && document.querySelector(".notice-toast"); i++) await pause(20);
      const told = new Promise((resolve) => {
        const stop = window.niralShell.listen("download", ({ payload }) => { stop(); resolve(payload); });
      });
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob(["# Reporte"], { type: "text/markdown;charset=utf-8" }));
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      const outcome = await Promise.race([told, new Promise((resolve) => setTimeout(() => resolve(null), 20000))]);
      let notice = null;
      for (let i = 0; i < 250 && notice === null; i++) {
        await pause(20);
        notice = document.querySelector(".notice-toast")?.textContent ?? null;
      }
      return { outcome, notice };
    )js";
    probe.evaluate("main", body, [&probe, &report](json result) {
      report["download"] = std::move(result);
      probe.finish();
    });
  });
}

// Registers the global shortcut, reloads "main", and has the new page make
// its own registration; the test presses the keys and reads the page's notes.
void run_shortcut_reload(App& app, Probe& probe, json& report) {
  // The first page's handler records presses as "old", and its is_registered answer is stored
  // before the reload.
  probe.when_ready("main", [&app, &probe, &report] {
    probe.evaluate(
        "main",
        "window.__presses = [];"
        "await window.niralShell.invoke('plugin:global-shortcut|register',"
        "  {shortcuts: ['CommandOrControl+Alt+E'], handler: (e) => window.__presses.push(['old', "
        "e.state])});"
        "return await window.niralShell.invoke('plugin:global-shortcut|is_registered',"
        "  {shortcut: 'CommandOrControl+Alt+E'});",
        [&app, &probe, &report](json registered) {
          report["registeredBefore"] = std::move(registered);
          probe.evaluate("main", "location.reload(); return true;", [&app, &probe, &report](json) {
            // The reloaded page: a function of its own takes channel 1 before anything else.
            probe.when_ready("main", "reloaded", [&app, &probe, &report] {
              // Before registering its own "new" handler, the new page passes a function argument
              // to an unrelated call and asks whether the shortcut is still registered.
              probe.evaluate(
                  "main",
                  "window.__presses = window.__presses ?? [];"
                  "await window.niralShell.invoke('plugin:app|version',"
                  "  {decoy: () => window.__presses.push(['decoy'])});"
                  "const before = await window.niralShell.invoke("
                  "  'plugin:global-shortcut|is_registered', {shortcut: 'CommandOrControl+Alt+E'});"
                  "await window.niralShell.invoke('plugin:global-shortcut|register',"
                  "  {shortcuts: ['CommandOrControl+Alt+E'],"
                  "   handler: (e) => window.__presses.push(['new', e.state])});"
                  "return before;",
                  [&app, &probe, &report](json before) {
                    report["registeredAfterReload"] = std::move(before);
                    // The key goes through the X server, like a user's.
                    g_spawn_command_line_async("xdotool key --delay 100 ctrl+alt+e", nullptr);
                    // The counter counts 100 ms ticks. If nothing is pressed, the run ends at tick
                    // 300, about 30 s. Once a press is seen the counter jumps to 1000, so about 20
                    // more ticks, 2 s, pass before 1020 ends it.
                    auto waited = std::make_shared<int>(0);
                    every(100, [&app, &probe, &report, waited] {
                      Window* main = app.window("main");
                      // If main is gone the poll stops without finishing, and the watchdog ends
                      // the run.
                      if (main == nullptr) return false;
                      main->evaluate_async(
                          "return window.__presses;",
                          [&probe, &report, waited](niral::platform::Result<json> presses) {
                            // A failed read leaves the last stored presses in the report.
                            if (!presses) return;
                            // Once one arrived, a little longer to see a second one come.
                            if (!presses->empty() && *waited < 1000) *waited = 1000;
                            report["presses"] = *presses;
                          });
                      if (++*waited < 1020 && *waited != 300) return true;
                      probe.finish();
                      return false;
                    });
                  });
            });
          });
        });
  });
}

// Any event other than Ready is named "Exit"; the shown code uses only those two.
const char* event_name(niral::platform::RunEvent event) {
  return event == niral::platform::RunEvent::Ready ? "Ready" : "Exit";
}

// Closes the main window the way a user does: the window manager's close
// key on the active window. The key goes to the display, not to the window
// (a key sent to a window bypasses the window manager's binding). Repeated
// until the loop ends, in case the window was not active yet.
void close_main_window_as_user(Probe& probe) {
  // Every 500 ms without end: the app's exit stops the loop. sh -c is needed for the && chain, and
  // the window is found by its exact title.
  probe.when_ready("main", [] {
    every(500, [] {
      g_spawn_command_line_async(
          "sh -c 'xdotool search --name \"^NIRAL by Velkop$\" windowactivate --sync "
          "&& xdotool key alt+F4'",
          nullptr);
      return true;
    });
  });
}

}  // namespace

int main(int argc, char** argv) {
  // A missing argument gives an empty value, which run_storage treats as a read.
  const std::string mode = argc > 1 ? argv[1] : "";
  const std::string value = argc > 2 ? argv[2] : "";
  // An unknown mode prints usage to standard error and exits with code 64 before any app is built.
  if (mode != "bridge" && mode != "remote-page" && mode != "storage-write" &&
      mode != "storage-read" && mode != "plugins" && mode != "close-window" && mode != "restart" &&
      mode != "frames" && mode != "shortcut-reload" && mode != "navigations" &&
      mode != "big-calls" && mode != "throwing-setup" && mode != "download") {
    std::cerr << "usage: niral_desktop_probe bridge|remote-page|storage-write V|storage-read\n";
    return 64;
  }
  // The application's real configuration and the assets embedded at build time.
  auto context =
      niral::config::build_application_context(niral::config::EmbeddedAssets::from_build());
  // Changed before build so the first page main loads is not the application's.
  if (mode == "remote-page") context.config.windows.front().url = "about:blank";
  // The main view registers the global shortcut by itself; the compact view never does, so
  // the registrations around the reload are the test's own.
  if (mode == "shortcut-reload") context.config.windows.front().url = "/?compact";

  // Every per-mode change to the builder and the context must come before build, which consumes
  // the context.
  niral::platform::Builder builder;
  if (mode == "throwing-setup") {
    // The hook throws instead of returning an error result, to see how the shell handles an
    // exception from setup.
    builder.setup([](App&) -> niral::platform::Result<void> { throw std::runtime_error("kaput"); });
  }
  if (mode == "plugins") {
    // The grants go into the context's permission table before the context is moved into build.
    grant_probe_plugin(context.permissions);
    builder.plugin(std::make_unique<ProbePlugin>());
  }
  // These two plugins are added only in these two modes.
  if (mode == "frames" || mode == "shortcut-reload") {
    builder.plugin(std::make_unique<niral::plugins::GlobalShortcutPlugin>())
        .plugin(std::make_unique<niral::plugins::AutostartPlugin>());
  }
  auto built = builder.build(std::move(context));
  // A build failure prints a one-key JSON object and exits with code 1; no other report fields
  // exist yet.
  if (!built) {
    std::cout << json{{"error", built.error().message}}.dump() << std::endl;
    return 1;
  }
  App& app = **built;
  json report = json::object();
  // Recorded first, so the data directory is reported even if a later step fails.
  report["dataDir"] = app.app_data_dir().string();
  Probe probe(app, report);

  // Fires once, since the callback returns G_SOURCE_REMOVE. The probe it points to lives on main's
  // stack until main returns.
  g_timeout_add_seconds(
      kWatchdogSeconds,
      [](gpointer data) -> gboolean {
        auto& stuck = *static_cast<Probe*>(data);
        stuck.fail("watchdog: no progress after " + std::to_string(kWatchdogSeconds) + " s while " +
                   stuck.current_step());
        return G_SOURCE_REMOVE;
      },
      &probe);

  // The marker lives in the app's data directory, so it survives between the two processes. The
  // first run finds it absent, creates it and restarts; the second run finds it, records its
  // arguments and exits. A run that starts with the marker present goes straight to the second
  // branch.
  if (mode == "restart") {
    const auto marker = app.app_data_dir() / "restarted-once";
    app.run([&](App& running, niral::platform::RunEvent event) {
      // On Exit the report is printed from inside this callback, in this mode.
      report["events"].push_back(event_name(event));
      if (event == niral::platform::RunEvent::Exit) {
        std::cout << report.dump() << std::endl;
        return;
      }
      if (!std::filesystem::exists(marker)) {
        std::filesystem::create_directories(marker.parent_path());
        std::ofstream(marker) << "1";
        report["run"] = 1;
        // As an update does: a new file takes the program's place.
        if (std::getenv("NIRAL_PROBE_REPLACE_SELF") != nullptr) {
          const std::filesystem::path self = running.executable();
          std::filesystem::copy_file(self, self.string() + ".nuevo");
          std::filesystem::rename(self.string() + ".nuevo", self);
        }
        running.restart();
      } else {
        report["run"] = 2;
        // Everything after the program name, mode included; "restart a b" is reported as
        // ["restart","a","b"].
        report["arguments"] = std::vector<std::string>(argv + 1, argv + argc);
        running.exit(0);
      }
    });
  }

  // Every event is recorded, and only Ready starts a mode. Restart and throwing-setup match none
  // of these branches.
  const int code = app.run_until_exit([&](App& running, niral::platform::RunEvent event) {
    report["events"].push_back(event_name(event));
    if (event != niral::platform::RunEvent::Ready) return;
    if (mode == "bridge") run_bridge(running, probe, report);
    if (mode == "remote-page") run_remote_page(probe, report);
    if (mode == "storage-write") run_storage(probe, report, value);
    if (mode == "storage-read") run_storage(probe, report, "");
    if (mode == "plugins") run_plugins(probe, report);
    if (mode == "close-window") close_main_window_as_user(probe);
    if (mode == "frames") run_frames(running, probe, report, value);
    if (mode == "shortcut-reload") run_shortcut_reload(running, probe, report);
    if (mode == "navigations") run_navigations(running, probe, report);
    if (mode == "big-calls") run_big_calls(probe, report);
    if (mode == "download") run_download(probe, report, value);
  });
  // Code 0 comes from finish and 2 from fail; the report is printed once the loop has ended.
  report["exitCode"] = code;
  std::cout << report.dump() << std::endl;
  return code;
}
