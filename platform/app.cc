/*
 * Runs the application on GTK and WebKit. `Builder::build` starts GTK, gathers every plugin's
 * commands into a map keyed "plugin:<plugin>|<command>", sets up the web context and creates the
 * `App`. `run_until_exit` posts `ready` and then runs the GLib main loop. Each page message goes
 * through `Impl::dispatch`: it is parsed, admitted against the permission table, looked up, and
 * then either started with an answer callback, run on the main thread, or run on the worker pool
 * with its result posted back. `post` queues work on the main loop and skips it once the `Impl`'s
 * alive token has expired. `PendingReply` answers its script message at most once and rejects it
 * if it is destroyed unanswered.
 */
#include "platform/app.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

#include <cstdio>
#include <cstdlib>

#include "platform/app_internal.h"
#include "platform/app_paths.h"
#include "platform/automation.h"
#include "platform/bridge_protocol.h"
#include "platform/downloads.h"
#include "platform/page_address.h"
#include "platform/permissions.h"
#include "platform/software_gl.h"
#include "platform/spawn.h"

namespace niral::platform {
namespace {

// Size of the worker pool that `dispatch` sends worker-thread commands to; the pool is created
// near the end of `build`.
constexpr unsigned kWorkerThreads = 4;
// Exit code used when the X display connection is lost.
constexpr int kDisplayLostExitCode = 1;

// The application whose display connection Xlib reports lost. Xlib takes one
// process-wide handler, so the one application is reached from here.
App::Impl* display_owner = nullptr;

#ifdef GDK_WINDOWING_X11
// Xlib ends the process when this returns, and nothing may be drawn any more:
// the Exit path (which stops the backend) runs from here, then one line says
// why the program ended.
int on_display_lost(Display*) {
  // `std::exchange` clears `display_owner` before the callback runs, so `~Impl` will not touch it
  // again. Only the Exit callback runs on this path: windows are neither hidden nor torn down.
  if (App::Impl* impl = std::exchange(display_owner, nullptr)) impl->lose_display();
  std::fprintf(
      stderr, "niral: se perdió la conexión con la pantalla (servidor X); el programa se cierra\n");
  std::fflush(stderr);
  // `_Exit` ends the process here, without atexit handlers and without returning to Xlib.
  std::_Exit(kDisplayLostExitCode);
}
#endif

// `alive` is a weak view of the `Impl`'s token. Once that token is gone the task is dropped unrun,
// but the `PostedTask` is still freed.
struct PostedTask {
  std::weak_ptr<int> alive;
  std::function<void()> task;
};

// Catches every exception so none crosses the C callback into GLib. Returning `G_SOURCE_REMOVE`
// makes each task run at most once, after which GLib calls the destroy function given in `post`.
gboolean run_posted_task(gpointer data) {
  auto& posted = *static_cast<PostedTask*>(data);
  if (!posted.alive.expired()) {
    try {
      posted.task();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "niral: a main-loop task failed: %s\n", error.what());
    } catch (...) {
      std::fprintf(stderr, "niral: a main-loop task failed\n");
    }
  }
  return G_SOURCE_REMOVE;
}

// Turns any exception from a synchronous command into an error result that names the command, such
// as "plugin:app|name failed: <what()>".
CommandResult run_guarded(const std::function<CommandResult(const CommandCall&)>& run,
                          const CommandCall& call) {
  try {
    return run(call);
  } catch (const std::exception& error) {
    return make_error(call.command + " failed: " + error.what());
  } catch (...) {
    return make_error(call.command + " failed");
  }
}

// If `start` throws after it has already answered, the second answer reaches `settle` on a reply
// whose handle is null, and nothing happens.
void start_guarded(const std::function<void(const CommandCall&, Answer)>& start,
                   const CommandCall& call, const Answer& answer) {
  try {
    start(call, answer);
  } catch (const std::exception& error) {
    answer(make_error(call.command + " failed: " + error.what()));
  } catch (...) {
    answer(make_error(call.command + " failed"));
  }
}

// Resolves with the command's value or rejects with its error; the page sees exactly one of the
// two.
void settle(PendingReply& reply, const CommandResult& result) {
  if (result) {
    reply.resolve(*result);
  } else {
    reply.reject(result.error());
  }
}

// The pixel buffer must hold exactly width × height × 4 bytes: a 32×32 icon needs 4096. Any other
// size, or a zero or negative side, leaves the default icon unchanged.
void set_default_icon(const RgbaIcon& icon) {
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return;
  }
  // The pixbuf is made with 8 bits per channel, an alpha channel and a row stride of width × 4.
  // The local `GBytes` reference is dropped once the pixbuf has been made from it.
  GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  const GObjectPtr<GdkPixbuf> image(gdk_pixbuf_new_from_bytes(
      pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4));
  g_bytes_unref(pixels);
  gtk_window_set_default_icon(image.get());
}

// `executable` is where the program was found when it started: an update may
// have replaced that file since, and /proc/self/exe then names a deleted one.
void start_again(const std::filesystem::path& executable,
                 const std::vector<std::string>& arguments) {
  // With no saved arguments or no known executable there is nothing to start, and the process just
  // exits.
  if (arguments.empty() || executable.empty()) return;
  std::vector<std::string> argv = arguments;
  // Only argv[0] is replaced; the other arguments are passed on unchanged.
  argv.front() = executable.string();
  const auto started = spawn_process({.program = executable, .arguments = std::move(argv)});
  // A failed spawn is only logged, and `run` still exits with 0.
  if (!started) {
    std::fprintf(stderr, "niral: cannot restart %s: %s\n", executable.c_str(),
                 started.error().message.c_str());
  }
}

}  // namespace

// PendingReply

PendingReply::PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(JSC_CONTEXT(g_object_ref(context))) {}

// The moved-from reply gets a null handle, so its destructor does not reject the call the new
// object now owns.
PendingReply::PendingReply(PendingReply&& other) noexcept
    : reply_(std::exchange(other.reply_, nullptr)), context_(std::move(other.context_)) {}

// A reply dropped without an answer, for example when every copy of an `Answer` is released, still
// settles the page's call, with "the call got no answer".
PendingReply::~PendingReply() {
  if (reply_ != nullptr) reject("the call got no answer");
}

// The value goes to the page as a string produced by `to_script_json`. The handle is then released
// and cleared, so any later `resolve` or `reject` does nothing.
void PendingReply::resolve(const nlohmann::json& value) {
  if (reply_ == nullptr) return;
  const std::string text = to_script_json(value);
  const GObjectPtr<JSCValue> result(jsc_value_new_string(context_.get(), text.c_str()));
  webkit_script_message_reply_return_value(reply_, result.get());
  webkit_script_message_reply_unref(std::exchange(reply_, nullptr));
}

// Rejects the call with the error turned into text by `call_failure_text`. The handle is cleared
// as in `resolve`, so a reply is answered at most once.
void PendingReply::reject(const Error& error) {
  if (reply_ == nullptr) return;
  webkit_script_message_reply_return_error_message(reply_, call_failure_text(error).c_str());
  webkit_script_message_reply_unref(std::exchange(reply_, nullptr));
}

// App::Impl

App::Impl::~Impl() {
  // Teardown order: the global pointer is cleared, then the channels are detached, the worker pool
  // is destroyed, the windows are dropped and the loop is released last.
  if (display_owner == this) display_owner = nullptr;
  if (channels) channels->detach();
  workers.reset();
  windows.clear();
  if (loop != nullptr) g_main_loop_unref(loop);
}

// A sender counts as trusted only when all three hold: the call came from the top frame, the
// window shows a local page, and the frame's own address is local. A subframe or a remote page is
// checked as untrusted.
Result<void> App::Impl::admit(const Window& from, std::string_view command, bool top,
                              std::string_view address) const {
  // Only the application's own top-level document is ever granted anything
  // that needs a local page.
  const bool trusted_sender = top && from.page_is_local() && is_local_page(address);
  return check_command_call(context.permissions, command, from.label(), trusted_sender);
}

// The permission check comes before the command lookup. A granted name with no registered command
// is answered "Command … is not implemented"; a name the table refuses gets its ACL error first.
void App::Impl::dispatch(Window& from, const std::string& message_json, PendingReply reply) {
  auto request = parse_bridge_request(message_json);
  if (!request) {
    reply.reject(request.error());
    return;
  }
  const std::string& name = request->command;
  if (auto allowed = admit(from, name, request->from_top_frame, request->frame_address); !allowed) {
    reply.reject(allowed.error());
    return;
  }
  const auto found = commands.find(name);
  if (found == commands.end()) {
    reply.reject("Command " + name + " is not implemented");
    return;
  }
  // The page address and the arguments are moved out of the parsed request, which is not used
  // again.
  CommandCall call{name, from.label(), std::move(request->page), std::move(request->args), *app};
  // The reply is held in a `shared_ptr`, so every copy of the `Answer` settles the same reply.
  // When the last copy is gone without an answer, the destructor rejects the call.
  if (found->second.start) {
    auto shared_reply = std::make_shared<PendingReply>(std::move(reply));
    const Answer answer(
        [shared_reply](const CommandResult& result) { settle(*shared_reply, result); });
    start_guarded(found->second.start, call, answer);
    return;
  }
  // A main-thread command runs inline, and the reply is settled before `dispatch` returns.
  if (found->second.thread == CommandThread::Main) {
    settle(reply, run_guarded(found->second.run, call));
    return;
  }
  // The command and the call are copied or moved into the worker's task. The result is settled
  // back on the main loop through `post`, so the reply is only ever touched on the main loop.
  auto shared_reply = std::make_shared<PendingReply>(std::move(reply));
  workers->submit([this, run = found->second.run, call = std::move(call), shared_reply] {
    auto result = std::make_shared<CommandResult>(run_guarded(run, call));
    app->post([shared_reply, result] { settle(*shared_reply, *result); });
  });
}

// Closing the last window ends the loop with code 0.
void App::Impl::on_window_destroyed(const std::string& label) {
  windows.erase(label);
  if (windows.empty()) quit(0);
}

// The code is recorded even when the loop is not running, and `run_until_exit` returns whichever
// code was recorded last.
void App::Impl::quit(int code) {
  exit_code = code;
  if (loop != nullptr && g_main_loop_is_running(loop)) g_main_loop_quit(loop);
}

// The process is about to `_Exit`, so any exception from the callback is swallowed.
void App::Impl::lose_display() {
  if (on_event) {
    try {
      on_event(*app, RunEvent::Exit);
    } catch (...) {
    }
  }
}

// Runs once, as the first task the loop dispatches. A window that fails to be created is logged,
// and the remaining windows, the asset setup, the setup hook and Ready still follow.
void App::Impl::ready() {
  for (const auto& config : context.config.windows) {
    if (!config.create) continue;
    if (auto created = app->create_window(config); !created) {
      std::fprintf(stderr, "niral: cannot create window %s: %s\n", config.label.c_str(),
                   created.error().message.c_str());
    }
  }
  context.assets->setup();
  if (setup) {
    Result<void> done;
    // An exception must not escape into the main loop, which would skip Ready
    // without a word: it fails the setup like an error does.
    try {
      done = setup(*app);
    } catch (const std::exception& error) {
      done = make_error(std::string("the setup hook threw: ") + error.what());
    } catch (...) {
      done = make_error("the setup hook threw an exception");
    }
    if (!done) {
      std::fprintf(stderr, "Failed to setup app: %s\n", done.error().message.c_str());
      std::fflush(stderr);
      // Unlike the `_Exit` calls elsewhere, `std::exit` runs the exit-time handlers.
      std::exit(1);
    }
  }
  // The Ready event is delivered only after a setup hook that succeeded, or when there is no hook.
  if (on_event) on_event(*app, RunEvent::Ready);
}

// App

App::App(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

App::~App() = default;

std::shared_ptr<ChannelSink> App::channel_sink() const { return impl_->channels; }

const ApplicationContext& App::context() const { return impl_->context; }
std::filesystem::path App::app_data_dir() const { return impl_->data_dir; }
std::filesystem::path App::resource_dir() const { return impl_->resource_dir; }
std::filesystem::path App::executable() const { return impl_->executable; }

// An empty or duplicate label is refused before any window is made. The returned pointer is owned
// by the windows map and stays valid until that window is erased or the map is cleared.
Result<Window*> App::create_window(const WindowConfig& config) {
  if (config.label.empty()) return make_error("a window needs a label");
  if (impl_->windows.contains(config.label)) {
    return make_error("a window labelled \"" + config.label + "\" already exists");
  }
  auto window = make_window(*impl_, config);
  if (!window) return window.error();
  Window* created = window->get();
  impl_->windows.emplace(config.label, std::move(*window));
  return created;
}

// Returns `nullptr` for an unknown label.
Window* App::window(std::string_view label) {
  const auto found = impl_->windows.find(label);
  return found == impl_->windows.end() ? nullptr : found->second.get();
}

// Lists the labels in the iteration order of the windows map.
std::vector<std::string> App::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, window] : impl_->windows) labels.push_back(label);
  return labels;
}

// The script is built on the calling thread. Delivery runs on the main loop, and it reaches
// whatever windows exist when the task runs.
void App::emit(const std::string& event, const nlohmann::json& payload) {
  post([this, script = event_delivery_script(event, payload)] {
    for (auto& [label, window] : impl_->windows) window->evaluate_script(script);
  });
}

// The label is looked up when the task runs. If that window is gone by then, the event is dropped
// without an error.
void App::emit_to(const std::string& label, const std::string& event,
                  const nlohmann::json& payload) {
  post([this, label, script = event_delivery_script(event, payload)] {
    if (Window* target = window(label)) target->evaluate_script(script);
  });
}

// Ownership passes to GLib. The destroy function frees the task after it runs, or when the source
// is removed without running. The source uses default priority rather than GLib's idle priority.
void App::post(std::function<void()> task) {
  auto posted = std::make_unique<PostedTask>(PostedTask{impl_->alive, std::move(task)});
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted_task, posted.release(),
                  [](gpointer data) { delete static_cast<PostedTask*>(data); });
}

// Quitting is posted, so tasks queued earlier still run first.
void App::exit(int code) {
  post([this, code] { impl_->quit(code); });
}

// The flag is set before the loop ends; `run` reads it to decide whether to start the program
// again.
void App::restart() {
  post([this] {
    impl_->restart_requested = true;
    impl_->quit(0);
  });
}

// `ready` is posted before the loop starts, so it runs once the loop dispatches. After the loop
// ends, the windows are hidden and the display is flushed so they leave the screen, then the Exit
// callback runs, then the windows are destroyed.
int App::run_until_exit(RunEventHandler on_event) {
  impl_->on_event = std::move(on_event);
  post([this] { impl_->ready(); });
  g_main_loop_run(impl_->loop);
  // The Exit callback may take seconds (the backend's grace): the windows go
  // first, rather than stay on screen unable to draw.
  for (auto& [label, window] : impl_->windows) window->hide();
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
  if (impl_->on_event) impl_->on_event(*this, RunEvent::Exit);
  impl_->windows.clear();
  return impl_->exit_code;
}

// `_Exit` skips stdio's own flushing, which is why `std::fflush(nullptr)` first flushes every open
// stream. After a restart the exit code is always 0.
void App::run(RunEventHandler on_event) {
  const int code = run_until_exit(std::move(on_event));
  if (impl_->restart_requested) start_again(impl_->executable, impl_->arguments);
  // A worker may still wait on the network: the process ends without
  // waiting for it or running the libraries' exit-time destructors.
  std::fflush(nullptr);
  std::_Exit(impl_->restart_requested ? 0 : code);
}

// Builder

Builder::Builder() = default;
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

// Added plugins keep their call order and are placed after the core plugins in `build`.
Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

// An empty label, which is the default, turns automation off in `build`.
Builder& Builder::allow_automation_of(std::string window_label) {
  automated_window_ = std::move(window_label);
  return *this;
}

// The order of steps matters: the asset store is checked first, the GL check is made before GTK
// starts, the data folder is required, and the plugins are initialised only once the `App`, its
// channels and its workers exist.
Result<std::unique_ptr<App>> Builder::build(ApplicationContext context) {
  if (!context.assets) return make_error("the application context has no asset store");
  // Judged before GTK starts any thread: the webview's processes inherit
  // what follows from it.
  const bool software_gl = gl_drawn_by_processor(current_gl_surroundings());
  if (software_gl) paint_pages_on_the_processor();
  if (!gtk_init_check(nullptr, nullptr)) {
    return make_error("GTK cannot start: no display (DISPLAY or WAYLAND_DISPLAY)");
  }
  auto impl = std::make_unique<App::Impl>();
  impl->context = std::move(context);
  impl->setup = std::move(setup_);
  impl->arguments = process_arguments();
  impl->resource_dir = executable_dir().value_or(std::filesystem::current_path());
  impl->executable = executable_path().value_or(std::filesystem::path());
  impl->software_gl = software_gl;
  impl->automated_window = std::move(automated_window_);
  const auto data_dir = application_data_dir(impl->context.config.identifier,
                                             std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (!data_dir) return make_error("cannot find the application data folder (HOME is not set)");
  impl->data_dir = *data_dir;

  // Core plugins come first. If two plugins register the same full name, `build` fails and names
  // that command. Non-empty page scripts are joined, each followed by a newline.
  impl->plugins = core_plugins();
  for (auto& plugin : plugins_) impl->plugins.push_back(std::move(plugin));
  plugins_.clear();
  for (const auto& plugin : impl->plugins) {
    for (auto& command : plugin->commands()) {
      const std::string name = "plugin:" + plugin->name() + "|" + command.name;
      if (!impl->commands.emplace(name, std::move(command)).second) {
        return make_error("two commands are named " + name);
      }
    }
    const std::string script = plugin->page_script();
    if (!script.empty()) impl->plugin_page_scripts += script + "\n";
  }

  // Website data (local storage and the rest) lives in the application data folder.
  const std::string web_data = (impl->data_dir / "webview").string();
  const std::string web_cache = (impl->data_dir / "webview-cache").string();
  const GObjectPtr<WebKitWebsiteDataManager> data_manager(WEBKIT_WEBSITE_DATA_MANAGER(
      webkit_website_data_manager_new("base-data-directory", web_data.c_str(),
                                      "base-cache-directory", web_cache.c_str(), nullptr)));
  impl->web_context.reset(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  register_asset_scheme(impl->web_context.get(), *impl->context.assets);
  save_downloads(impl->web_context.get());
  if (impl->context.default_window_icon) set_default_icon(*impl->context.default_window_icon);

  impl->loop = g_main_loop_new(nullptr, FALSE);
  // `impl` is moved into the `App` below, so this reference is kept. The automation lambda
  // captures it, which stays valid because the `App` owns that same `Impl`.
  App::Impl& state = *impl;
  if (!state.automated_window.empty()) {
    allow_automation(state.web_context.get(), state.automated_window,
                     [&state](const std::string& label) -> WebKitWebView* {
                       Window* window = state.app->window(label);
                       return window ? web_view_of(*window) : nullptr;
                     });
  }
#ifdef GDK_WINDOWING_X11
  // The Xlib handler is installed only when GDK's default display is an X11 one.
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    display_owner = &state;
    XSetIOErrorHandler(on_display_lost);
  }
#endif
  std::unique_ptr<App> app(new App(std::move(impl)));
  // The back-pointer is set as soon as the `App` exists, and before channels, workers and plugin
  // `init` can use it.
  state.app = app.get();
  state.channels = std::make_shared<ChannelSink>(*app);
  state.workers = std::make_unique<WorkerPool>(kWorkerThreads);

  // Plugins start in registration order. The first failure returns an error naming the plugin, and
  // the `App` built so far is destroyed.
  for (const auto& plugin : state.plugins) {
    if (auto started = plugin->init(*app); !started) {
      return make_error("plugin " + plugin->name() +
                        " failed to start: " + started.error().message);
    }
  }
  return app;
}

}  // namespace niral::platform
