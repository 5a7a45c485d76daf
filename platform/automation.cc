/*
 * Lets a WebDriver session drive an existing window's web view instead of opening a new one.
 * allow_automation stores the window label and the lookup function on the web context. Each
 * session that starts is then named and set to hand back that view through the same stored target.
 */
#include "platform/automation.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace niral::platform {

struct AutomationTarget {
  std::string window_label;
  std::function<WebKitWebView*(const std::string&)> find_view;
};

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  const auto& target = *static_cast<const AutomationTarget*>(data);
  // The view is looked up when a session asks, not when automation is allowed, so it follows
  // whichever window holds the label at that moment. A nullptr is still returned after the log
  // line.
  WebKitWebView* view = target.find_view(target.window_label);
  if (view == nullptr) {
    std::fprintf(stderr, "niral: a driver asked for window %s, which is gone\n",
                 target.window_label.c_str());
  }
  return view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "niral");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void allow_automation(WebKitWebContext* context, std::string window_label,
                      std::function<WebKitWebView*(const std::string&)> find_view) {
  // Lives as long as the context: the program has one, for its whole run.
  auto* target =
      std::make_unique<AutomationTarget>(std::move(window_label), std::move(find_view)).release();
  // The context's data slot owns the target and deletes it through this destroy callback. The
  // signal handlers connected below only borrow the same pointer.
  g_object_set_data_full(G_OBJECT(context), "niral-automation-target", target,
                         [](gpointer data) { delete static_cast<AutomationTarget*>(data); });
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), target);
}

}  // namespace niral::platform
