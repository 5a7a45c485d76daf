// The five plugins inside the real application (configuration, embedded page,
// permission sets), driven from the main window's page for the desktop tests.
// Prints one JSON report on standard output and exits.
//
//   plugins_probe shortcut       registers Ctrl+Alt+J, presses it once with xdotool, then
//                                once with Caps Lock on and once with Caps and Num Lock on
//   plugins_probe autostart      enable, read (also the entry hidden, switched off, for
//                                another program), disable
//   plugins_probe notification   notifies a stand-in notification service
//   plugins_probe notification-stall  notices to a service that never answers, then start at
//                                     login and an update check
//   plugins_probe update         check, then download_and_install of the offer
//   plugins_probe notification-page  "Probar aviso" in the page's notices dialog, and a
//                                    window without the notification commands
//   plugins_probe notification-none  the same page with no notification service on the bus
//   plugins_probe sound          presses the page's sound button with a real pointer click
//   plugins_probe setup-autostart  ticks and unticks start at login in the setup wizard (needs
//                                  a test backend on 4317 whose setup is not done)
//
// The update mode reads NIRAL_TEST_UPDATE_PUBKEY (the updater's public key for
// this run), NIRAL_TEST_UPDATE_ENDPOINT and NIRAL_TEST_UPDATE_CA.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "config/application_context.h"
#include "platform/app.h"
#include "platform/plugins/autostart_plugin.h"
#include "platform/plugins/global_shortcut_plugin.h"
#include "platform/plugins/notification_plugin.h"
#include "platform/plugins/process_plugin.h"
#include "platform/plugins/updater_plugin.h"
#include "platform/window.h"
#include "tests/plugins/updater_test_hooks.h"
#include "tests/support/glib_every.h"
#include "tests/support/notification_interface.h"

namespace {

using niral::platform::App;
using niral::platform::Window;
using nlohmann::json;

// Caps the whole run: past this many seconds, the timer set in main records an error in the report
// and exits with code 2, so a stuck page still yields a report.
constexpr int kWatchdogSeconds = 90;

// Helpers every page script below starts with.
constexpr const char* kPagePrelude = R"js(
  const shell = window.niralShell;
  const outcome = async (promise) => {
    try { const value = await promise; return { ok: true, value: value === undefined ? null : value }; }
    catch (error) {
      if (typeof error === "string") return { ok: false, error };
      // A failure that names its cause carries it as its code.
      return typeof error?.code === "string"
        ? { ok: false, error: error.message, code: error.code }
        : { ok: false, error: String(error) };
    }
  };
  const call = (command, args) => outcome(shell.invoke(command, args ?? {}));
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
)js";

using niral::test_support::every;

// Drives the app's page scripts and ends the run. Every helper holds the App and the report by
// reference, so both must outlive the probe; main keeps all three on its stack until
// run_until_exit returns.
class Probe {
 public:
  Probe(App& app, json& report) : app_(app), report_(report) {}

  // Polls every 100 ms until the labelled window exists, has stopped loading, and its page answers
  // that the document is complete and window.niralShell is an object; then calls `then` once.
  void when_ready(std::function<void()> then, const std::string& label = "main") {
    // Shared between the polling callback and the page's answer. State 1 keeps a second readiness
    // query from starting while one is still unanswered.
    auto state = std::make_shared<int>(0);  // 0 waiting, 1 asking, 2 done
    every(100, [this, then, state, label] {
      Window* window = app_.window(label);
      // Once done, the callback returns false.
      if (*state == 2) return false;
      // Keeps polling without asking while a query is pending, the window is missing, or it is
      // still loading.
      if (*state == 1 || window == nullptr || window->is_loading()) return true;
      *state = 1;
      window->evaluate_async(
          "return document.readyState === 'complete' && typeof window.niralShell === 'object';",
          [then, state](niral::platform::Result<json> ready) {
            // An answer that arrives after readiness was already seen is dropped, so `then` cannot
            // run twice.
            if (*state == 2) return;
            *state = ready.ok() && *ready == true ? 2 : 0;
            if (*state == 2) then();
          });
      return true;
    });
  }

  // Runs `body` after kPagePrelude, so scripts can use call, outcome and pause. Bodies are written
  // as function bodies: they await and return a value, and that value reaches `then` as JSON.
  void evaluate(const std::string& body, std::function<void(json)> then,
                const std::string& label = "main") {
    Window* window = app_.window(label);
    // A window that has gone away ends the run with exit code 2 before any script runs.
    if (window == nullptr) return fail("the window " + label + " is gone");
    window->evaluate_async(std::string(kPagePrelude) + body,
                           [this, then](niral::platform::Result<json> result) {
                             // A script that throws outside the prelude's outcome wrapper ends the
                             // run with exit code 2, and `then` is never called.
                             if (!result)
                               return fail("page script failed: " + result.error().message);
                             then(*result);
                           });
  }

  // Exit code 0. main still prints the report after the app stops.
  void finish() { app_.exit(0); }
  // Only the last failure's message stays in the report, because each call overwrites "error".
  void fail(const std::string& message) {
    report_["error"] = message;
    app_.exit(2);
  }

 private:
  App& app_;
  json& report_;
};

// Holds Ctrl+Alt+F on the root window from a separate X connection, as
// another program would.
class ForeignGrab {
 public:
  // Uses its own connection, so the grab belongs to a different X client than the app. If no
  // display opens, nothing is grabbed and held() reports false.
  ForeignGrab() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    keycode_ = XKeysymToKeycode(display_, XStringToKeysym("F"));
    // The grab covers Control plus Mod1, the modifier Alt usually maps to, on the root window.
    // Other clients' grabs of the same combination are then refused by the server.
    XGrabKey(display_, keycode_, ControlMask | Mod1Mask, DefaultRootWindow(display_), False,
             GrabModeAsync, GrabModeAsync);
    // Makes the server apply the grab before the constructor returns, so it is already in place
    // when the page tries to register Ctrl+Alt+F.
    XSync(display_, False);
  }
  ~ForeignGrab() {
    // Closing the connection releases its grab.
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool held() const { return display_ != nullptr; }

 private:
  Display* display_;
  KeyCode keycode_ = 0;
};

// The lock modifiers the X server holds now (LockMask for Caps Lock, the
// Num Lock modifier, …).
unsigned locked_modifiers() {
  // Opens and closes its own connection on each call. When no display opens, the result is 0,
  // which reads the same as no lock being on.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0;
  XkbStateRec state{};
  // Fills the core keyboard's XKB state. locked_mods is a modifier bitmask; for example, Caps Lock
  // alone gives LockMask, which is 2.
  XkbGetState(display, XkbUseCoreKbd, &state);
  XCloseDisplay(display);
  // The bitmask is taken after the connection closes, from the copy already filled in.
  return state.locked_mods;
}

// Each step turns one more lock key on, presses Ctrl+Alt+J once and then
// Ctrl+Alt+B, whose handler marks the end of the step: key events reach the
// page in the order the X server delivered them, so once the mark is in, any
// duplicate of the press would be too. No press is repeated.
void press_steps(Probe& probe, json& report, size_t step) {
  // Each entry is the report key and the keysym to toggle. The locks add up: the third step
  // presses only Num_Lock, so Caps Lock stays on from the second step.
  static const std::pair<const char*, const char*> kSteps[] = {
      {"plain", nullptr},
      {"capsLock", "Caps_Lock"},
      {"capsAndNumLock", "Num_Lock"},
  };
  // After the last step, the page unregisters Ctrl+Alt+J, checks that it is gone, and returns
  // every press it heard. Then the run ends.
  if (step == std::size(kSteps)) {
    probe.evaluate(R"js(
      const unregister = await call("plugin:global-shortcut|unregister",
                                    { shortcuts: ["CommandOrControl+Alt+J"] });
      const afterUnregister = await call("plugin:global-shortcut|is_registered",
                                         { shortcut: "CommandOrControl+Alt+J" });
      return { presses: window.__presses, unregister, afterUnregister };
    )js",
                   [&probe, &report](json pressed) {
                     report["pressed"] = std::move(pressed);
                     probe.finish();
                   });
    return;
  }
  // Structured binding into the static table, so `name` points at a string literal that stays
  // valid.
  const auto& [name, lock_key] = kSteps[step];
  if (lock_key != nullptr) {
    // One press and release of the lock key flips its state.
    const std::string toggle = std::string("xdotool key ") + lock_key;
    g_spawn_command_line_sync(toggle.c_str(), nullptr, nullptr, nullptr, nullptr);
  }
  // Recorded after the toggle, so the report shows whether the lock actually changed on the
  // server.
  report["locks"][name] = locked_modifiers();
  // A single xdotool call sends J and then B in that order. The call is synchronous, so both
  // presses have been sent when it returns.
  g_spawn_command_line_sync("xdotool key ctrl+alt+j ctrl+alt+b", nullptr, nullptr, nullptr,
                            nullptr);
  // `step` in the page is the count of marks expected so far. For example, after step index 1 the
  // page waits until __marks holds 2 entries, polling up to 500 × 20 ms, which is 10 s.
  probe.evaluate("const step = " + std::to_string(step + 1) + ";" + R"js(
    // Bounded only so that a lost key ends the run with a report.
    for (let i = 0; i < 500 && window.__marks.length < step; i++) await pause(20);
    return { marks: window.__marks.length, presses: window.__presses.length };
  )js",
                 [&probe, &report, step, name = std::string(name)](json heard) {
                   report["steps"][name] = std::move(heard);
                   // The next step begins only from this callback, after the page has answered for
                   // the current one. Steps therefore never overlap.
                   press_steps(probe, report, step + 1);
                 });
}

// Not the page's own Ctrl+Alt+E: the page registers that by itself as it
// starts, at a moment of its own, and a press would then reach its handler.
void run_shortcut(Probe& probe, json& report) {
  // Shared so the grab stays alive through every callback that captures it. It is released only
  // when the last of those callbacks is destroyed.
  auto foreign = std::make_shared<ForeignGrab>();
  // Recorded first, so a false here explains a "taken" result that succeeded.
  report["foreignGrabHeld"] = foreign->held();
  probe.when_ready([&probe, &report, foreign] {
    // Registers the end-of-step marker Ctrl+Alt+B first. It then checks Ctrl+Alt+J before and
    // after registering it under a different spelling, registers it again in lower case, and tries
    // three more registrations: the combination held by the foreign grab, an unknown modifier, and
    // one with no handler. Each result is wrapped by outcome.
    probe.evaluate(R"js(
      window.__presses = [];
      window.__marks = [];
      const handler = (event) => window.__presses.push(event);
      const marked = await call("plugin:global-shortcut|register",
                                { shortcuts: ["Ctrl+Alt+B"], handler: () => window.__marks.push(1) });
      return {
        marked,
        before: await call("plugin:global-shortcut|is_registered", { shortcut: "CommandOrControl+Alt+J" }),
        register: await call("plugin:global-shortcut|register",
                             { shortcuts: ["CommandOrControl+Alt+J"], handler }),
        after: await call("plugin:global-shortcut|is_registered", { shortcut: "Ctrl+Alt+J" }),
        again: await call("plugin:global-shortcut|register", { shortcuts: ["ctrl+alt+j"], handler }),
        taken: await call("plugin:global-shortcut|register", { shortcuts: ["Ctrl+Alt+F"], handler }),
        takenRegistered: await call("plugin:global-shortcut|is_registered", { shortcut: "Ctrl+Alt+F" }),
        malformed: await call("plugin:global-shortcut|register", { shortcuts: ["Ctrl+Hyper+E"], handler }),
        noHandler: await call("plugin:global-shortcut|register", { shortcuts: ["Ctrl+Alt+G"] }),
      };
    )js",
                   // The foreign grab must outlive the register calls.
                   [&probe, &report, foreign](json calls) {
                     report["calls"] = std::move(calls);
                     // Presses start only after every registration has answered.
                     press_steps(probe, report, 0);
                   });
  });
}

// After enable: the same entry hidden, switched off, and for another program,
// each read back through is_enabled; then the entry as enable wrote it again.
void read_autostart_variants(Probe& probe, json& report, const std::filesystem::path& entry,
                             const std::string& written, size_t index, std::function<void()> then) {
  // The first two entries replace the tail of the written entry from its last "X-GNOME" onward.
  // The third entry is a whole entry that launches another program.
  static const std::pair<const char*, std::string> kVariants[] = {
      {"hidden", "Hidden=true\n"},
      {"switchedOff", "X-GNOME-Autostart-enabled=false\n"},
      {"otherProgram", "[Desktop Entry]\nType=Application\nExec=/usr/bin/otro-programa\n"},
  };
  if (index == std::size(kVariants)) {
    // Puts back exactly what enable wrote, so the disable calls that follow see the original file.
    std::ofstream(entry, std::ios::binary | std::ios::trunc) << written;
    then();
    return;
  }
  const auto& [name, change] = kVariants[index];
  // Example: with an entry ending in "X-GNOME-Autostart-enabled=true\n", the hidden variant keeps
  // everything before that line and appends "Hidden=true\n". If the entry has no "X-GNOME", rfind
  // gives npos, substr keeps the whole text, and the change is appended to it.
  const std::string text =
      index == 2 ? change : written.substr(0, written.rfind("X-GNOME")) + change;
  // Truncating keeps no bytes from the previous variant.
  std::ofstream(entry, std::ios::binary | std::ios::trunc) << text;
  probe.evaluate(
      R"js(return await call("plugin:autostart|is_enabled");)js",
      [&probe, &report, entry, written, index, then, key = std::string(name)](json read) {
        // Each variant's is_enabled answer is stored under its own name. The next variant is
        // written only after the answer arrives.
        report["variants"][key] = std::move(read);
        read_autostart_variants(probe, report, entry, written, index + 1, then);
      });
}

// Reads the state, enables autostart, and reads it again. It then captures the file enable wrote,
// tries the variants, and disables twice. Finally it records whether the file is still there.
void run_autostart(Probe& probe, json& report, const App& app) {
  probe.when_ready([&probe, &report, &app] {
    probe.evaluate(
        R"js(
      return {
        before: await call("plugin:autostart|is_enabled"),
        enable: await call("plugin:autostart|enable"),
        enabled: await call("plugin:autostart|is_enabled"),
      };
    )js",
        [&probe, &report, &app](json first) {
          report["first"] = std::move(first);
          // If XDG_CONFIG_HOME is unset, the path becomes the relative
          // "autostart/<identifier>.desktop", resolved from the working directory.
          const char* config = std::getenv("XDG_CONFIG_HOME");
          const std::filesystem::path entry = std::filesystem::path(config ? config : "") /
                                              "autostart" /
                                              (app.context().config.identifier + ".desktop");
          std::ifstream in(entry);
          // A missing file gives an empty string. The variants are then built from empty text.
          const std::string written(std::istreambuf_iterator<char>(in), {});
          report["entry"] = written;
          report["entryPath"] = entry.string();
          read_autostart_variants(probe, report, entry, written, 0, [&probe, &report, entry] {
            // Reading is_enabled again confirms that the restored file counts as enabled. The
            // second disable shows how disabling an already removed entry answers.
            probe.evaluate(R"js(
                         return {
                           enabled: await call("plugin:autostart|is_enabled"),
                           disable: await call("plugin:autostart|disable"),
                           disabled: await call("plugin:autostart|is_enabled"),
                           disableAgain: await call("plugin:autostart|disable"),
                         };
                       )js",
                           [&probe, &report, entry](json second) {
                             report["second"] = std::move(second);
                             // Whether the file is still on disk after both disables.
                             report["entryRemains"] = std::filesystem::exists(entry);
                             probe.finish();
                           });
          });
        });
  });
}

// A stand-in for the desktop notification service on the session bus.
class NotificationService {
 public:
  // A service that `answers` nothing keeps every Notify call waiting for good.
  explicit NotificationService(json& received, bool answers = true)
      : received_(received), answers_(answers) {
    // The interface XML comes from the test support header. Only its first interface is registered
    // below.
    info_ = g_dbus_node_info_new_for_xml(kNotificationServiceInterface, nullptr);
    // Asks to take the well-known name on the session bus. REPLACE lets this service displace a
    // current owner only if that owner allowed replacement. No name-lost callback is given, so
    // losing the name leaves ready_ false.
    owner_ =
        g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications",
                       G_BUS_NAME_OWNER_FLAGS_REPLACE, &on_bus, &on_name, nullptr, this, nullptr);
  }
  ~NotificationService() {
    // Releasing the name also lets go of the bus connection owned through g_bus_own_name, and with
    // it the object registration.
    g_bus_unown_name(owner_);
    g_dbus_node_info_unref(info_);
  }
  bool ready() const { return ready_; }

 private:
  static void on_bus(GDBusConnection* connection, const gchar*, gpointer data) {
    auto* self = static_cast<NotificationService*>(data);
    // Only method calls are handled; the interface has no properties to get or set.
    static const GDBusInterfaceVTable vtable{&on_call, nullptr, nullptr, {}};
    // Registered when the bus connection is acquired, so the object exists before the name is
    // acquired and ready_ turns true.
    g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                      self->info_->interfaces[0], &vtable, self, nullptr, nullptr);
  }
  static void on_name(GDBusConnection*, const gchar*, gpointer data) {
    // Callers wait for this flag before the page sends notices, so no Notify is sent before the
    // service is on the bus.
    static_cast<NotificationService*>(data)->ready_ = true;
  }
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer data) {
    auto* self = static_cast<NotificationService*>(data);
    const std::string name = method;
    // No reply is ever returned for the invocation. The caller waits until its own timeout, or
    // until the probe exits and the service's connection closes.
    if (name == "Notify" && !self->answers_) {
      // Held unanswered until the probe exits.
      return;
    }
    if (name == "Notify") {
      // "&s" borrows the strings from `parameters` instead of copying them. They are valid only
      // during this call, so they are copied into JSON before it returns.
      const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
      guint32 replaces = 0;
      g_variant_get_child(parameters, 0, "&s", &app);
      g_variant_get_child(parameters, 1, "u", &replaces);
      g_variant_get_child(parameters, 2, "&s", &icon);
      g_variant_get_child(parameters, 3, "&s", &summary);
      g_variant_get_child(parameters, 4, "&s", &body);
      // Child 5, the actions array, is not read. Child 6 is the hints dictionary, and it is taken
      // as a new reference that must be unreferenced.
      GVariant* hints = g_variant_get_child_value(parameters, 6);
      const gchar* desktop_entry = nullptr;
      // When there is no desktop-entry hint, the pointer stays null and the report gets an empty
      // string.
      g_variant_lookup(hints, "desktop-entry", "&s", &desktop_entry);
      self->received_.push_back({{"app", app},
                                 {"summary", summary},
                                 {"body", body},
                                 {"desktopEntry", desktop_entry ? desktop_entry : ""}});
      g_variant_unref(hints);
      // Each notice gets id 1, whatever it replaces.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
    } else {
      // GetCapabilities, GetServerInformation and any other method are answered by the test
      // support helper.
      answer_notification_service_call(method, invocation);
    }
  }

  // Points into the report, so each received notice appears there directly.
  json& received_;
  bool answers_;
  GDBusNodeInfo* info_ = nullptr;
  guint owner_ = 0;
  bool ready_ = false;
};

void run_notification(Probe& probe, json& report) {
  // Taking report["received"] creates that element. The assignment that follows replaces its value
  // in place, so the service's reference still points at it.
  auto service = std::make_shared<NotificationService>(report["received"]);
  report["received"] = json::array();
  probe.when_ready([&probe, &report, service] {
    // Checks every 50 ms. Once the name is owned, the page script is started once and the poll
    // stops by returning false.
    every(50, [&probe, &report, service] {
      if (!service->ready()) return true;
      // Sends a notice without a title and a cancel alongside a normal notify, so the report shows
      // how each is answered.
      probe.evaluate(R"js(
        return {
          granted: await call("plugin:notification|is_permission_granted"),
          requested: await call("plugin:notification|request_permission"),
          notify: await call("plugin:notification|notify",
                             { options: { title: "NIRAL", body: "Así se ven los avisos." } }),
          noTitle: await call("plugin:notification|notify", { options: { body: "x" } }),
          unsupported: await call("plugin:notification|cancel", { notifications: [1] }),
        };
      )js",
                     [&probe, &report, service](json calls) {
                       report["calls"] = std::move(calls);
                       probe.finish();
                     });
      return false;
    });
  });
}

// Six notices to a service that never answers them, then start at login and
// an update check: the order in which the calls settled, and their answers.
void run_notification_stall(Probe& probe, json& report) {
  // The service never answers, so nothing is ever added to report["received"] in this mode.
  auto service = std::make_shared<NotificationService>(report["received"], false);
  probe.when_ready([&probe, &report, service] {
    every(50, [&probe, &report, service] {
      if (!service->ready()) return true;
      // The six notices are started but not awaited one by one. The autostart and check calls are
      // awaited, so `settled` shows whether they finished while the notices were still waiting.
      // Promise.all then holds the script until the notices settle, bounded only by the watchdog.
      probe.evaluate(R"js(
        const settled = [];
        const noted = (name, pending) => pending.then((result) => {
          settled.push(name);
          return result;
        });
        const notices = [];
        for (let i = 0; i < 6; i++) {
          notices.push(noted("notice", call("plugin:notification|notify",
                                            { options: { title: "Aviso " + i, body: "x" } })));
        }
        const autostart = await noted("autostart", call("plugin:autostart|is_enabled"));
        const check = await noted("check", call("plugin:updater|check"));
        return { autostart, check, notices: await Promise.all(notices), settled };
      )js",
                     [&probe, &report, service](json calls) {
                       report["calls"] = std::move(calls);
                       probe.finish();
                     });
      return false;
    });
  });
}

// Opens the notices dialog through the page's own menu and presses "Probar
// aviso"; then a window without a permission set tries the same command.
void run_notification_page(Probe& probe, json& report, bool with_service) {
  // Left empty when there is no service. The readiness wait below then passes at once, and the
  // page runs with no notification service on the bus.
  std::shared_ptr<NotificationService> service;
  if (with_service) service = std::make_shared<NotificationService>(report["received"]);
  report["received"] = json::array();
  probe.when_ready([&probe, &report, service] {
    every(50, [&probe, &report, service] {
      if (service && !service->ready()) return true;
      // Waits up to 5 s each for the menu button and for a non-default permission. It then opens
      // the menu, opens Avisos, waits for the test button, and records the dialog's label. It
      // presses the test button, waits 1.5 s, and asks for permission again.
      probe.evaluate(R"js(
        const byText = (selector, text) =>
          [...document.querySelectorAll(selector)].find((e) => e.textContent.trim() === text);
        for (let i = 0; i < 100 && !byText("button", "Más ▾"); i++) await pause(50);
        // The window's starting permission comes from the shell, so it may take a moment.
        for (let i = 0; i < 100 && window.Notification.permission === "default"; i++) await pause(50);
        const permissionAtStart = window.Notification.permission;
        byText("button", "Más ▾").click();
        await pause(50);
        byText("button", "Avisos").click();
        for (let i = 0; i < 100 && !byText("button", "Probar aviso"); i++) await pause(50);
        const dialog = document.querySelector('[role=dialog]')?.getAttribute("aria-label") ?? null;
        byText("button", "Probar aviso").click();
        await pause(1500);
        const requested = await window.Notification.requestPermission();
        return {
          dialog,
          permissionAtStart,
          requested,
          permissionAfter: window.Notification.permission,
          granted: await call("plugin:notification|is_permission_granted"),
        };
      )js",
                     [&probe, &report, service](json page) {
                       report["page"] = std::move(page);
                       // Opens a second page under the label "tercera", then waits for that window
                       // to be ready before running in it.
                       probe.evaluate(R"js(
                         return await call("plugin:webview|create_webview_window",
                           { options: { label: "tercera", url: "index.html", title: "Tercera" } });
                       )js",
                                      [&probe, &report, service](json created) {
                                        report["created"] = std::move(created);
                                        // when_ready and evaluate both take the "tercera" label
                                        // here. Readiness is polled on the new window, and its
                                        // script runs there, not on the main page.
                                        probe.when_ready(
                                            [&probe, &report, service] {
                                              probe.evaluate(
                                                  R"js(
                                                return {
                                                  notify: await call("plugin:notification|notify",
                                                    { options: { title: "Tercera", body: "x" } }),
                                                  requested: await window.Notification.requestPermission(),
                                                };
                                              )js",
                                                  [&probe, &report, service](json third) {
                                                    report["tercera"] = std::move(third);
                                                    probe.finish();
                                                  },
                                                  "tercera");
                                            },
                                            "tercera");
                                      });
                     });
      return false;
    });
  });
}

// Presses the sound button as a user would (an X pointer click, so the page
// sees a real gesture) and reports what the page said about it.
void run_sound(Probe& probe, json& report) {
  probe.when_ready([&probe, &report] {
    // The error listeners and the console.error wrapper are installed before the click, so
    // anything the click causes is collected. The script then returns the button's centre in
    // viewport pixels, rounded.
    probe.evaluate(R"js(
      window.__errors = [];
      window.addEventListener("error", (e) => window.__errors.push(String(e.message)));
      window.addEventListener("unhandledrejection", (e) => window.__errors.push(String(e.reason)));
      const original = console.error;
      console.error = (...args) => { window.__errors.push(args.map(String).join(" ")); original(...args); };
      let button = null;
      for (let i = 0; i < 100 && !(button = document.querySelector('button[aria-label="Sonido"]')); i++) await pause(50);
      if (!button) return { found: false };
      const box = button.getBoundingClientRect();
      return { found: true, x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2),
               before: button.textContent };
    )js",
                   [&probe, &report](json where) {
                     report["before"] = where;
                     // A missing button ends the run with exit code 2 and the reason in the
                     // report.
                     if (where.value("found", false) != true) return probe.fail("no sound button");
                     // Moves the pointer to x,y relative to the first visible window whose title
                     // starts with NIRAL, then clicks button 1. The whole pipeline runs under sh
                     // because it uses command substitution.
                     const std::string command =
                         "sh -c 'xdotool mousemove --window \"$(xdotool search --onlyvisible "
                         "--name \"^NIRAL\" | head -n 1)\" " +
                         std::to_string(where["x"].get<int>()) + " " +
                         std::to_string(where["y"].get<int>()) + " click 1'";
                     g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, nullptr, nullptr);
                     // Waits up to 60 × 50 ms, which is 3 s, for the speaker icon, then 1.5 s more
                     // before reading the button and stored setting.
                     probe.evaluate(R"js(
                       const button = document.querySelector('button[aria-label="Sonido"]');
                       for (let i = 0; i < 60 && button.textContent !== "🔊"; i++) await pause(50);
                       await pause(1500);
                       return { after: button.textContent, title: button.title,
                                stored: localStorage.getItem("calvorna.sonido.v1"),
                                audioContext: typeof window.AudioContext,
                                errors: window.__errors };
                     )js",
                                    [&probe, &report](json after) {
                                      report["after"] = std::move(after);
                                      probe.finish();
                                    });
                   });
  });
}

// Ticks the setup wizard's start-at-login box, looks for the autostart entry,
// unticks it and looks again.
void run_setup_autostart(Probe& probe, json& report, const App& app) {
  // The entry path is built the same way as in run_autostart, including the relative path when
  // XDG_CONFIG_HOME is unset.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::filesystem::path entry = std::filesystem::path(config ? config : "") / "autostart" /
                                      (app.context().config.identifier + ".desktop");
  report["entryPath"] = entry.string();
  // Used for both the tick and the untick, because it only flips the box. It waits up to 20 s for
  // the box to exist and be enabled. After the click, it waits up to 5 s for the checked state to
  // change and the box to be enabled again. When there is no box, it reports the dialog text and
  // the page's data-source.
  static constexpr const char* kToggle = R"js(
    const box = () => [...document.querySelectorAll("label")]
      .find((l) => l.textContent.trim() === "Arrancar el calvorna al iniciar sesión")?.querySelector("input") ?? null;
    for (let i = 0; i < 400 && !(box() && !box().disabled); i++) await pause(50);
    if (!box()) return { found: false, dialog: document.querySelector("[role=dialog]")?.textContent ?? null,
                              source: document.querySelector("[data-source]")?.getAttribute("data-source") ?? null };
    const before = box().checked;
    box().click();
    for (let i = 0; i < 100 && (box().checked === before || box().disabled); i++) await pause(50);
    return { found: true, before, after: box().checked, disabled: box().disabled };
  )js";
  // A page that gave up on the backend under load runs the simulator, which
  // has no setup: it is loaded again, as a user would.
  auto attempt = std::make_shared<std::function<void(int)>>();
  *attempt = [&probe, &report, entry, attempt](int tries) {
    probe.when_ready([&probe, &report, entry, attempt, tries] {
      probe.evaluate(kToggle, [&probe, &report, entry, attempt, tries](json first) {
        // Tries start at 1, so at most two reloads happen. The third attempt reports whatever it
        // found, even from the simulator.
        if (first.value("source", "") == "sim" && tries < 3) {
          // The reload is delayed by 50 ms so this script can return its answer before the page
          // goes away.
          probe.evaluate(
              "setTimeout(() => location.reload(), 50); return true;", [attempt, tries](json) {
                // The heap function runs once after 1 s and is deleted there. The next attempt
                // then polls readiness again on the reloaded page.
                g_timeout_add_once(
                    1000,
                    [](gpointer data) {
                      (*static_cast<std::function<void()>*>(data))();
                      delete static_cast<std::function<void()>*>(data);
                    },
                    new std::function<void()>([attempt, tries] { (*attempt)(tries + 1); }));
              });
          return;
        }
        report["first"] = std::move(first);
        // Checked right after the tick has shown in the box, so the entry should already have been
        // written or removed.
        report["entryAfterTick"] = std::filesystem::exists(entry);
        // The second run of kToggle unticks the box that the first run ticked.
        probe.evaluate(kToggle, [&probe, &report, entry](json second) {
          report["second"] = std::move(second);
          report["entryAfterUntick"] = std::filesystem::exists(entry);
          probe.finish();
        });
      });
    });
  };
  (*attempt)(1);
}

void run_update(Probe& probe, json& report, const App& app) {
  probe.when_ready([&probe, &report, &app] {
    // Starts with an id that no check returned, to see that call refused. It then checks, and
    // installs only when an offer came back. The 300 ms pause lets late progress events reach
    // `events`.
    probe.evaluate(R"js(
      const events = [];
      const stale = await call("plugin:updater|download_and_install", { rid: 424242, onEvent: () => {} });
      const pending = await call("plugin:updater|check");
      if (!pending.ok || pending.value === null) return { stale, pending, events };
      const installed = await call("plugin:updater|download_and_install",
                                   { rid: pending.value.rid, onEvent: (e) => events.push(e) });
      await pause(300);
      return { stale, pending, installed, events };
    )js",
                   [&probe, &report, &app](json result) {
                     report["update"] = std::move(result);
                     // These files are written only by the hooks set in main, so they show whether
                     // the updater called each hook.
                     report["beforeExitRan"] =
                         std::filesystem::exists(app.app_data_dir() / "before-exit-ran");
                     report["afterFailedStartRan"] =
                         std::filesystem::exists(app.app_data_dir() / "after-failed-start-ran");
                     probe.finish();
                   });
  });
}

}  // namespace

int main(int argc, char** argv) {
  // A missing argument gives an empty mode, which fails the check below.
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "shortcut" && mode != "autostart" && mode != "notification" &&
      mode != "notification-stall" && mode != "update" && mode != "notification-page" &&
      mode != "notification-none" && mode != "sound" && mode != "setup-autostart") {
    std::cerr << "usage: plugins_probe shortcut|autostart|notification|notification-stall|update|"
                 "notification-page|notification-none|sound|setup-autostart\n";
    // 64 is the usual code for a usage error, kept apart from 1 for a build failure and 2 for a
    // probe failure.
    return 64;
  }
  // Built from the assets embedded at build time.
  auto context =
      niral::config::build_application_context(niral::config::EmbeddedAssets::from_build());
  if (const char* pubkey = std::getenv("NIRAL_TEST_UPDATE_PUBKEY")) {
    // Sets the updater's key for this run only when the variable is set; otherwise the configured
    // key stays.
    context.config.plugins["updater"]["pubkey"] = pubkey;
  }

  json report = json::object();
  niral::plugins::UpdaterOptions updater_options;
  // Fills the options from the test environment variables described at the top of the file.
  niral::plugins::apply_updater_test_environment(updater_options);
  // Stands in for the backend stop: the new version checks that it ran first.
  updater_options.before_exit = [](App& app) {
    // The file's presence is the only signal; its content is not read back.
    std::ofstream(app.app_data_dir() / "before-exit-ran") << "1";
  };
  // Stands in for starting the backend again after a new version failed.
  updater_options.after_failed_start = [](App& app) {
    std::ofstream(app.app_data_dir() / "after-failed-start-ran") << "1";
  };

  niral::platform::Builder builder;
  // All five plugins are registered in every mode, whichever one the mode exercises.
  builder.plugin(std::make_unique<niral::plugins::ProcessPlugin>())
      .plugin(std::make_unique<niral::plugins::UpdaterPlugin>(std::move(updater_options)))
      .plugin(std::make_unique<niral::plugins::GlobalShortcutPlugin>())
      .plugin(std::make_unique<niral::plugins::AutostartPlugin>())
      .plugin(std::make_unique<niral::plugins::NotificationPlugin>());
  auto built = builder.build(std::move(context));
  // A failed build prints a report with only the error and exits with 1. The page never runs.
  if (!built) {
    std::cout << json{{"error", built.error().message}}.dump() << std::endl;
    return 1;
  }
  App& app = **built;
  // Makes sure the directory exists, so the updater hooks can create their marker files.
  std::filesystem::create_directories(app.app_data_dir());
  Probe probe(app, report);
  // A one-shot timer. Its failure path records the watchdog message and exits with code 2.
  g_timeout_add_seconds(
      kWatchdogSeconds,
      [](gpointer data) -> gboolean {
        static_cast<Probe*>(data)->fail("watchdog: no result after " +
                                        std::to_string(kWatchdogSeconds) + " s");
        return G_SOURCE_REMOVE;
      },
      &probe);

  // Only the Ready event starts work. Exactly one branch matches, because the mode was already
  // checked against the same list.
  const int code = app.run_until_exit([&](App& running, niral::platform::RunEvent event) {
    if (event != niral::platform::RunEvent::Ready) return;
    if (mode == "shortcut") run_shortcut(probe, report);
    if (mode == "autostart") run_autostart(probe, report, running);
    if (mode == "notification") run_notification(probe, report);
    if (mode == "notification-stall") run_notification_stall(probe, report);
    if (mode == "update") run_update(probe, report, running);
    if (mode == "notification-page") run_notification_page(probe, report, true);
    if (mode == "notification-none") run_notification_page(probe, report, false);
    if (mode == "sound") run_sound(probe, report);
    if (mode == "setup-autostart") run_setup_autostart(probe, report, running);
  });
  // 0 from finish, 2 from fail or the watchdog. The report is printed in either case.
  report["exitCode"] = code;
  std::cout << report.dump() << std::endl;
  return code;
}
