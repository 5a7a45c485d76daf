#include "platform/window.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/app_internal.h"
#include "platform/bridge_protocol.h"
#include "platform/navigation_policy.h"
#include "platform/page_address.h"
#include "platform/page_dialogs.h"

namespace niral::platform {

struct Window::Impl {
  Impl(App::Impl& owner, WindowConfig window_config)
      : app(owner), config(std::move(window_config)) {}

  App::Impl& app;
  WindowConfig config;
  GtkWidget* window = nullptr;  // owned by GTK until destroyed
  WebKitWebView* webview = nullptr;
  GObjectPtr<WebKitUserContentManager> content_manager;
  gulong destroy_handler = 0;
  gulong delete_handler = 0;
  gulong message_handler = 0;
  bool destroyed = false;
  // The address the shell itself loaded into the window.
  std::string initial_address;
  // When the page, loaded again after its web process ended, last finished
  // loading, and whether such a load is still under way.
  std::optional<std::chrono::steady_clock::time_point> revived_at;
  bool reviving = false;
};

namespace {

// A text or boolean property of the posted object, read without converting
// the rest of it.
std::string text_property(JSCValue* object, const char* name) {
  const GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return {};
  const GCharPtr text(jsc_value_to_string(value.get()));
  return text ? text.get() : "";
}

bool boolean_property(JSCValue* object, const char* name) {
  const GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  return value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto& impl = *static_cast<Window::Impl*>(data);
  PendingReply pending(reply, jsc_value_get_context(value));
  Window* window = impl.app.app->window(impl.config.label);
  if (window == nullptr) {
    pending.reject("the calling window is gone");
    return TRUE;
  }
  // Judged by the sender before anything of the call is converted: a call
  // the sender may not make costs this thread next to nothing, whatever it
  // carries.
  if (jsc_value_is_object(value)) {
    const auto admitted =
        impl.app.admit(*window, text_property(value, "command"), boolean_property(value, "top"),
                       text_property(value, "address"));
    if (!admitted) {
      pending.reject(admitted.error());
      return TRUE;
    }
  }
  const GCharPtr text(jsc_value_to_json(value, 0));
  const std::string_view message = text ? std::string_view(text.get()) : std::string_view();
  if (message.size() > kBridgeCallLimit) {
    pending.reject(bridge_call_too_large_message());
    return TRUE;
  }
  impl.app.dispatch(*window, std::string(message), std::move(pending));
  return TRUE;
}

void open_with_system_handler(const char* address) {
  GError* raw_error = nullptr;
  if (!g_app_info_launch_default_for_uri(address, nullptr, &raw_error)) {
    const GErrorPtr error(raw_error);
    std::fprintf(stderr, "niral: cannot open %s with the system's program: %s\n", address,
                 error ? error->message : "unknown error");
  }
}

const char* request_address(WebKitURIRequest* request) {
  const char* address = request ? webkit_uri_request_get_uri(request) : nullptr;
  return address ? address : "";
}

// Does what navigation_policy.h decided for `address`. False when the engine
// is to go on as it would.
bool carry_out(const Window::Impl& impl, WebKitWebView* webview, NavigationVerdict verdict,
               const char* address) {
  switch (verdict) {
    case NavigationVerdict::kLoad:
      return false;
    case NavigationVerdict::kRefuse:
      return true;
    case NavigationVerdict::kOpenWithSystem:
      open_with_system_handler(address);
      return true;
    case NavigationVerdict::kStop:
      webkit_web_view_stop_loading(webview);
      return true;
    case NavigationVerdict::kGoBack:
      webkit_web_view_go_back(webview);
      return true;
    case NavigationVerdict::kLoadFirstPage:
      webkit_web_view_load_uri(webview, impl.initial_address.c_str());
      return true;
  }
  return false;
}

// The address a policy decision is about.
const char* decision_address(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    return request_address(
        webkit_response_policy_decision_get_request(WEBKIT_RESPONSE_POLICY_DECISION(decision)));
  }
  return request_address(
      webkit_navigation_action_get_request(webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision))));
}

NavigationRequest decision_request(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   std::string_view address) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    return {.address = address,
            .stage = NavigationStage::kResponse,
            .top_level = webkit_response_policy_decision_is_main_frame_main_resource(
                             WEBKIT_RESPONSE_POLICY_DECISION(decision)) != FALSE};
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  return {
      .address = address,
      .stage = NavigationStage::kAsked,
      .new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
      .link_clicked = webkit_navigation_action_get_navigation_type(action) ==
                      WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
      .by_user = webkit_navigation_action_is_user_gesture(action) != FALSE,
  };
}

gboolean on_decide_policy(WebKitWebView* webview, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  const auto& impl = *static_cast<Window::Impl*>(data);
  // A copy: the request's address lives no longer than the decision's request.
  const std::string address = decision_address(decision, type);
  const NavigationRequest request = decision_request(decision, type, address);
  if (!carry_out(impl, webview, decide_navigation(request, impl.initial_address),
                 address.c_str())) {
    return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

NavigationStage load_stage(WebKitLoadEvent event) {
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      return NavigationStage::kStarted;
    case WEBKIT_LOAD_REDIRECTED:
      return NavigationStage::kRedirected;
    case WEBKIT_LOAD_COMMITTED:
      return NavigationStage::kCommitted;
    case WEBKIT_LOAD_FINISHED:
      break;
  }
  return NavigationStage::kFinished;
}

// Load events concern the top-level document alone.
void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer data) {
  auto& impl = *static_cast<Window::Impl*>(data);
  if (event == WEBKIT_LOAD_FINISHED && impl.reviving) {
    impl.reviving = false;
    impl.revived_at = std::chrono::steady_clock::now();
  }
  const char* address = webkit_web_view_get_uri(webview);
  if (address == nullptr) return;
  const NavigationRequest request{
      .address = address,
      .stage = load_stage(event),
      .top_level = true,
      .can_go_back = webkit_web_view_can_go_back(webview) != FALSE,
  };
  carry_out(impl, webview, decide_navigation(request, impl.initial_address), address);
}

// True keeps the engine's error page out.
gboolean on_load_failed(WebKitWebView* webview, WebKitLoadEvent, gchar* address, GError*,
                        gpointer data) {
  const auto& impl = *static_cast<Window::Impl*>(data);
  if (address == nullptr) return FALSE;
  const NavigationRequest request{
      .address = address, .stage = NavigationStage::kFailed, .top_level = true};
  return carry_out(impl, webview, decide_navigation(request, impl.initial_address), address)
             ? TRUE
             : FALSE;
}

// A page whose web process ends under it (a crash in the graphics driver,
// say, or the system taking memory back) would leave its window blank for
// good: the window loads the page again, in a new process. A page that
// loses its process again while it loads, or soon after it has loaded, is
// left as it is, so that a page that cannot run is not started over and
// over. "Soon" counts from the end of that load, however long a loaded
// machine takes to make it.
constexpr auto kReviveAgainAfter = std::chrono::seconds(10);

void on_web_process_terminated(WebKitWebView* webview, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  auto& impl = *static_cast<Window::Impl*>(data);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const char* cause =
      reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory" : "crashed";
  const auto now = std::chrono::steady_clock::now();
  if (impl.reviving || (impl.revived_at && now - *impl.revived_at < kReviveAgainAfter)) {
    std::fprintf(stderr,
                 "niral: the page of window %s %s again soon after it was loaded again; "
                 "it stays blank\n",
                 impl.config.label.c_str(), cause);
    return;
  }
  std::fprintf(stderr, "niral: the page of window %s %s; loading it again\n",
               impl.config.label.c_str(), cause);
  impl.reviving = true;
  webkit_web_view_reload(webview);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  return static_cast<Window::Impl*>(data)->config.closable ? FALSE : TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& impl = *static_cast<Window::Impl*>(data);
  impl.destroyed = true;
  // Copy: erasing the Window below destroys `impl`.
  const std::string label = impl.config.label;
  impl.app.on_window_destroyed(label);
}

// `world` empty: the page's own script world.
void add_user_script(WebKitUserContentManager* manager, const std::string& source,
                     WebKitUserContentInjectedFrames frames, const std::string& world = {}) {
  WebKitUserScript* script =
      world.empty()
          ? webkit_user_script_new(source.c_str(), frames,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
          : webkit_user_script_new_for_world(source.c_str(), frames,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                             world.c_str(), nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void apply_geometry(GtkWindow* window, const WindowConfig& config) {
  gtk_window_set_default_size(window, config.width, config.height);
  GdkGeometry geometry{};
  int hints = 0;
  if (config.min_width || config.min_height) {
    geometry.min_width = config.min_width.value_or(1);
    geometry.min_height = config.min_height.value_or(1);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (config.max_width || config.max_height) {
    geometry.max_width = config.max_width.value_or(G_MAXSHORT);
    geometry.max_height = config.max_height.value_or(G_MAXSHORT);
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0) {
    gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  }
  if (config.x && config.y) {
    gtk_window_move(window, *config.x, *config.y);
  } else if (config.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
}

GdkWindowState window_state(GtkWidget* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  return gdk_window ? gdk_window_get_state(gdk_window) : static_cast<GdkWindowState>(0);
}

struct AsyncScript {
  GObjectPtr<WebKitWebView> webview;
  std::function<void(Result<nlohmann::json>)> done;
};

void on_async_script_done(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<AsyncScript> call(static_cast<AsyncScript*>(data));
  GError* raw_error = nullptr;
  const GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
      WEBKIT_WEB_VIEW(source), result, &raw_error));
  const GErrorPtr error(raw_error);
  if (error) {
    call->done(make_error(error->message));
    return;
  }
  if (!value || jsc_value_is_undefined(value.get())) {
    call->done(nlohmann::json(nullptr));
    return;
  }
  const GCharPtr text(jsc_value_to_json(value.get(), 0));
  auto parsed = nlohmann::json::parse(text ? text.get() : "null", nullptr, false);
  if (parsed.is_discarded()) {
    call->done(make_error("the script's result is not JSON"));
    return;
  }
  call->done(std::move(parsed));
}

}  // namespace

Result<std::unique_ptr<Window>> make_window(App::Impl& app, const WindowConfig& config) {
  auto impl = std::make_unique<Window::Impl>(app, config);
  impl->content_manager.reset(webkit_user_content_manager_new());
  // Every frame gets the bridge, so a call from a frame is answered (and
  // refused) rather than left hanging; only the top-level document's count.
  add_user_script(impl->content_manager.get(),
                  bridge_script(config.label, app.software_gl, g_get_home_dir()),
                  WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  const std::string bridge_world(kBridgeWorld);
  add_user_script(impl->content_manager.get(), bridge_relay_script(),
                  WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, bridge_world);
  if (!app.plugin_page_scripts.empty()) {
    add_user_script(impl->content_manager.get(), app.plugin_page_scripts,
                    WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  }
  const std::string handler_name(kMessageHandlerName);
  // In the bridge's own world: no script of the page or of a frame in it
  // can reach the handler; only the relays can.
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          impl->content_manager.get(), handler_name.c_str(), bridge_world.c_str())) {
    return make_error("cannot register the page bridge for window " + config.label);
  }
  impl->message_handler = g_signal_connect(
      impl->content_manager.get(), ("script-message-with-reply-received::" + handler_name).c_str(),
      G_CALLBACK(on_script_message), impl.get());

  impl->webview = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context.get(), "user-content-manager",
      impl->content_manager.get(), "is-controlled-by-automation",
      static_cast<gboolean>(config.label == app.automated_window), nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(impl->webview);
  webkit_settings_set_enable_javascript(settings, config.javascript_enabled);
#ifdef NIRAL_DEVELOPMENT_BUILD
  webkit_settings_set_enable_developer_extras(settings, g_getenv("NIRAL_DEVTOOLS") != nullptr);
#else
  // The inspector could change any page of the application: never in a
  // build given to users.
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#endif
  // Where GL is drawn by the processor, composing the page's layers through
  // it costs more than it saves: the webview then paints each frame whole
  // on the processor, WebGL included. The animated building keeps its frame
  // rate on about 40% less processor time and 70 MiB less memory, since its
  // frames no longer pass through a software GL on their way to the window
  // and the display server no longer copies each of them.
  if (app.software_gl) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  impl->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(impl->window);
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_role(window, config.label.c_str());
  apply_geometry(window, config);
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_deletable(window, config.closable);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  gtk_window_set_focus_on_map(window, config.focus);
  if (!config.maximizable && !config.minimizable) {
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(impl->webview));
  impl->delete_handler =
      g_signal_connect(impl->window, "delete-event", G_CALLBACK(on_delete), impl.get());
  impl->destroy_handler =
      g_signal_connect(impl->window, "destroy", G_CALLBACK(on_destroy), impl.get());

  g_signal_connect(impl->webview, "decide-policy", G_CALLBACK(on_decide_policy), impl.get());
  g_signal_connect(impl->webview, "load-changed", G_CALLBACK(on_load_changed), impl.get());
  g_signal_connect(impl->webview, "load-failed", G_CALLBACK(on_load_failed), impl.get());
  g_signal_connect(impl->webview, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   impl.get());
  show_page_dialogs(impl->webview, window);
  impl->initial_address = page_address(config.url);
  webkit_web_view_load_uri(impl->webview, impl->initial_address.c_str());
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
  if (config.visible) {
    gtk_widget_show_all(impl->window);
    if (config.focus) gtk_window_present(window);
  } else {
    gtk_widget_show(GTK_WIDGET(impl->webview));
  }
  return std::make_unique<Window>(std::move(impl));
}

WebKitWebView* web_view_of(Window& window) { return window.impl().webview; }

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Window::~Window() {
  if (impl_->message_handler != 0) {
    g_signal_handler_disconnect(impl_->content_manager.get(), impl_->message_handler);
  }
  if (!impl_->destroyed) {
    g_signal_handler_disconnect(impl_->window, impl_->destroy_handler);
    g_signal_handler_disconnect(impl_->window, impl_->delete_handler);
    gtk_widget_destroy(impl_->window);
  }
}

const std::string& Window::label() const { return impl_->config.label; }
const WindowConfig& Window::config() const { return impl_->config; }

void Window::show() { gtk_widget_show_all(impl_->window); }

void Window::hide() { gtk_widget_hide(impl_->window); }

void Window::unminimize() { gtk_window_deiconify(GTK_WINDOW(impl_->window)); }

void Window::set_focus() {
  gtk_window_present_with_time(GTK_WINDOW(impl_->window), GDK_CURRENT_TIME);
}

void Window::set_always_on_top(bool on_top) {
  gtk_window_set_keep_above(GTK_WINDOW(impl_->window), on_top);
}

std::string Window::title() const {
  const char* title = gtk_window_get_title(GTK_WINDOW(impl_->window));
  return title ? title : "";
}

bool Window::is_visible() const { return gtk_widget_get_visible(impl_->window); }

bool Window::is_minimized() const {
  return (window_state(impl_->window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

bool Window::is_focused() const { return gtk_window_is_active(GTK_WINDOW(impl_->window)); }

bool Window::is_always_on_top() const {
  return (window_state(impl_->window) & GDK_WINDOW_STATE_ABOVE) != 0;
}

std::string Window::page_uri() const {
  const char* uri = webkit_web_view_get_uri(impl_->webview);
  return uri ? uri : "";
}

bool Window::page_is_local() const { return is_local_page(page_uri()); }

bool Window::is_loading() const { return webkit_web_view_is_loading(impl_->webview); }

void Window::evaluate_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(impl_->webview, script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void Window::evaluate_async(const std::string& async_body,
                            std::function<void(Result<nlohmann::json>)> done) {
  auto call = std::make_unique<AsyncScript>(AsyncScript{
      GObjectPtr<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref(impl_->webview))), std::move(done)});
  webkit_web_view_call_async_javascript_function(
      impl_->webview, async_body.c_str(), static_cast<gssize>(async_body.size()), nullptr, nullptr,
      nullptr, nullptr, on_async_script_done, call.release());
}

}  // namespace niral::platform
