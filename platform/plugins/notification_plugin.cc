#include "platform/plugins/notification_plugin.h"

#include <gio/gio.h>
#include <libnotify/notify.h>

#include <memory>
#include <string_view>

#include "notification_shim.h"
#include "platform/app.h"

namespace niral::plugins {
namespace {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

constexpr const char* kServiceName = "org.freedesktop.Notifications";
constexpr int kBusTimeoutMs = 2000;

using VariantPtr = std::unique_ptr<GVariant, decltype(&g_variant_unref)>;

// Asks the session bus itself; null on any failure.
VariantPtr ask_bus(GDBusConnection* bus, const char* method, GVariant* parameters) {
  GError* raw_error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, &raw_error);
  std::unique_ptr<GError, GErrorFree> error(raw_error);
  return VariantPtr(reply, &g_variant_unref);
}

// Whether a notification service owns its name on the session bus, or the
// bus would start one on the first call. Blocks for at most two bus calls.
bool notification_service_on_bus() {
  GError* raw_error = nullptr;
  std::unique_ptr<GDBusConnection, GObjectUnref> bus(
      g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  std::unique_ptr<GError, GErrorFree> error(raw_error);
  if (!bus) return false;
  if (auto owned = ask_bus(bus.get(), "NameHasOwner", g_variant_new("(s)", kServiceName))) {
    gboolean has_owner = FALSE;
    g_variant_get(owned.get(), "(b)", &has_owner);
    if (has_owner) return true;
  }
  auto names = ask_bus(bus.get(), "ListActivatableNames", nullptr);
  if (!names) return false;
  GVariantIter* iter = nullptr;
  g_variant_get(names.get(), "(as)", &iter);
  bool found = false;
  const gchar* name = nullptr;
  while (!found && g_variant_iter_next(iter, "&s", &name))
    found = std::string_view(name) == kServiceName;
  g_variant_iter_free(iter);
  return found;
}

constexpr const char* kUnavailable[] = {
    "batch",
    "cancel",
    "check_permissions",
    "create_channel",
    "delete_channel",
    "get_active",
    "get_pending",
    "list_channels",
    "permission_state",
    "register_action_types",
    "register_listener",
    "remove_active",
    "remove_listener",
    "show",
};

}  // namespace

NotificationPlugin::~NotificationPlugin() {
  if (ready_) notify_uninit();
}

platform::Result<void> NotificationPlugin::init(platform::App& app) {
  // Without the library the shell still runs; notifications are just refused.
  ready_ = notify_init(app.context().config.product_name.c_str());
  return {};
}

std::string NotificationPlugin::page_script() const { return kNotificationShimScript; }

std::vector<platform::Command> NotificationPlugin::commands() {
  std::vector<platform::Command> commands{
      {.name = "is_permission_granted",
       .thread = platform::CommandThread::Worker,
       .run = [this](const platform::CommandCall&) -> platform::CommandResult {
         return nlohmann::json(ready_ && notification_service_on_bus());
       }},
      {.name = "request_permission",
       .thread = platform::CommandThread::Worker,
       .run = [this](const platform::CommandCall&) -> platform::CommandResult {
         return nlohmann::json(ready_ && notification_service_on_bus() ? "granted" : "denied");
       }},
      {.name = "notify",
       .thread = platform::CommandThread::Worker,
       .run = [this](const platform::CommandCall& call) -> platform::CommandResult {
         const auto options = call.args.find("options");
         if (options == call.args.end() || !options->is_object()) {
           return platform::make_error(call.command + ": the argument options must be an object");
         }
         const auto title = options->find("title");
         if (title == options->end() || !title->is_string()) {
           return platform::make_error(call.command + ": options.title must be text");
         }
         std::string body;
         if (const auto found = options->find("body");
             found != options->end() && !found->is_null()) {
           if (!found->is_string()) {
             return platform::make_error(call.command + ": options.body must be text");
           }
           body = found->get<std::string>();
         }
         if (!ready_ || !notification_service_on_bus())
           return platform::make_error("the desktop notification service is not available");

         std::unique_ptr<NotifyNotification, GObjectUnref> notification(
             notify_notification_new(title->get_ref<const std::string&>().c_str(),
                                     body.empty() ? nullptr : body.c_str(), nullptr));
         notify_notification_set_hint(
             notification.get(), "desktop-entry",
             g_variant_new_string(call.app.context().config.identifier.c_str()));
         GError* raw_error = nullptr;
         if (!notify_notification_show(notification.get(), &raw_error)) {
           std::unique_ptr<GError, GErrorFree> error(raw_error);
           return platform::make_error(std::string("cannot show the notification: ") +
                                       (error ? error->message : "unknown error"));
         }
         return nlohmann::json(nullptr);
       }},
  };
  for (const char* name : kUnavailable) {
    commands.push_back({.name = name,
                        .thread = platform::CommandThread::Main,
                        .run = [](const platform::CommandCall& call) -> platform::CommandResult {
                          return platform::make_error(call.command +
                                                      " is not available on this desktop");
                        }});
  }
  return commands;
}

}  // namespace niral::plugins
