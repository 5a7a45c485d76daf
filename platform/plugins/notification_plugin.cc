/*
 * Provides desktop notifications to the page through the freedesktop notification service on the
 * D-Bus session bus, plus a GTK check of whether the program is in front. init opens the session
 * bus connection held in bus_ and stores the product name. notify checks the command's options and
 * sends an asynchronous Notify call whose completion callback settles the command's Answer. The
 * permission commands only probe the bus for a service, app_in_front reads GTK windows, and each
 * name in kUnavailable is answered with an error. A null bus_ makes notices fail and permission
 * checks report false or "denied" rather than stopping the shell.
 */
#include "platform/plugins/notification_plugin.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <string_view>

#include "notification_shim.h"
#include "platform/app.h"

namespace niral::plugins {
namespace {

// Deleters that let unique_ptr release GLib objects and errors on every return path.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

constexpr const char* kServiceName = "org.freedesktop.Notifications";
constexpr const char* kServicePath = "/org/freedesktop/Notifications";
// Bounds each probe call to the bus daemon.
constexpr int kBusTimeoutMs = 2000;
// A notice is worth little once late: a service that takes longer has failed.
constexpr int kNoticeTimeoutMs = 3000;

using VariantPtr = std::unique_ptr<GVariant, decltype(&g_variant_unref)>;

// Asks the session bus itself; null on any failure.
VariantPtr ask_bus(GDBusConnection* bus, const char* method, GVariant* parameters) {
  // The error is freed unused, because callers only need a reply or null. A floating parameters
  // value is consumed by the call.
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
  // A failed bus connection counts as no service. Otherwise a current owner is asked for first,
  // and the list of activatable names is searched only if there is none.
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
  // "&s" borrows string pointers into the reply without copying. They stay valid while names is
  // alive, which is until the function returns.
  g_variant_get(names.get(), "(as)", &iter);
  bool found = false;
  const gchar* name = nullptr;
  while (!found && g_variant_iter_next(iter, "&s", &name))
    found = std::string_view(name) == kServiceName;
  g_variant_iter_free(iter);
  return found;
}

struct NoticeText {
  std::string title;
  std::string body;
};

// title is required. body is optional: when absent or JSON null it stays empty, and any other
// non-string value is refused.
platform::Result<NoticeText> notice_text(const platform::CommandCall& call) {
  const auto options = call.args.find("options");
  if (options == call.args.end() || !options->is_object()) {
    return platform::make_error(call.command + ": the argument options must be an object");
  }
  const auto title = options->find("title");
  if (title == options->end() || !title->is_string()) {
    return platform::make_error(call.command + ": options.title must be text");
  }
  NoticeText text{title->get<std::string>(), {}};
  if (const auto found = options->find("body"); found != options->end() && !found->is_null()) {
    if (!found->is_string()) {
      return platform::make_error(call.command + ": options.body must be text");
    }
    text.body = found->get<std::string>();
  }
  return text;
}

// Turns a GLib error into a message for the page. A timeout names the seconds (3000 ms gives "3
// s"), a missing service gets its own message, and anything else passes GLib's text through.
platform::Error notice_error(const GError* error) {
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    return platform::make_error("the desktop notification service did not answer within " +
                                std::to_string(kNoticeTimeoutMs / 1000) + " s");
  }
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    return platform::make_error("the desktop notification service is not available");
  }
  return platform::make_error(std::string("cannot show the notification: ") + error->message);
}

// Settles the notice's call when the service answers, or when the timeout of
// the bus call runs out.
void on_notice_shown(GObject* bus, GAsyncResult* result, gpointer data) {
  // Takes ownership of the Answer that notify put on the heap, so it is deleted once whatever the
  // outcome. The reply's notification id is not used, and success is answered with JSON null.
  const std::unique_ptr<platform::Answer> answer(static_cast<platform::Answer*>(data));
  GError* raw_error = nullptr;
  const VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw_error),
                         &g_variant_unref);
  const std::unique_ptr<GError, GErrorFree> error(raw_error);
  if (!reply) {
    (*answer)(notice_error(error.get()));
    return;
  }
  (*answer)(nlohmann::json(nullptr));
}

// Whether a window of the program is in front: one of its windows has the
// focus, or a list or menu of one of them is open (it takes the focus from
// its window while it is up, yet the user is still looking at the program).
bool program_in_front() {
  // Stops at the first window that matches. Only the list is freed; the windows themselves are not
  // owned here.
  bool in_front = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr && !in_front; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    // An open menu is a mapped toplevel whose child is a GtkMenu. The mapped test leaves out menus
    // that exist but are hidden.
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
    in_front = gtk_window_is_active(window) || (gtk_widget_get_mapped(GTK_WIDGET(window)) &&
                                                child != nullptr && GTK_IS_MENU(child));
  }
  g_list_free(windows);
  return in_front;
}

// Commands the page script may call that have no implementation here. Each one is registered so
// that it answers with an error instead of being unknown.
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
  // Drops the reference that g_bus_get_sync gave in init.
  if (bus_ != nullptr) g_object_unref(bus_);
}

// Connection errors are discarded. bus_ stays null on failure, and init still succeeds.
platform::Result<void> NotificationPlugin::init(platform::App& app) {
  // Without a session bus the shell still runs; notifications are just refused.
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // Sent as the application name in every Notify call.
  app_name_ = app.context().config.product_name;
  return {};
}

void NotificationPlugin::notify(const platform::CommandCall& call, platform::Answer answer) const {
  auto text = notice_text(call);
  // Bad options are answered at once, before the bus is looked at.
  if (!text) {
    answer(text.error());
    return;
  }
  if (bus_ == nullptr) {
    answer(platform::make_error("the desktop notification service is not available"));
    return;
  }
  // The hints carry desktop-entry, the configured identifier, so the service can match the notice
  // to the program. In the Notify call, replaces id 0 asks for a new notice, the icon is empty,
  // there are no actions, and -1 leaves expiry to the server. Passing &hints to g_variant_new ends
  // the builder, so it needs no clear. The Answer goes onto the heap because it must outlive this
  // call; on_notice_shown frees it.
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                        g_variant_new_string(call.app.context().config.identifier.c_str()));
  // Asynchronous, so a service that never answers holds no thread: the call
  // ends with the bus's own timeout at the latest.
  g_dbus_connection_call(
      bus_, kServiceName, kServicePath, kServiceName, "Notify",
      g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0u, "", text->title.c_str(),
                    text->body.c_str(), nullptr, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kNoticeTimeoutMs, nullptr, &on_notice_shown,
      new platform::Answer(std::move(answer)));
}

std::string NotificationPlugin::page_script() const { return kNotificationShimScript; }

// The permission commands run on a worker thread because their bus probes block.
// request_permission shows no prompt and only reports the same probe as text. app_in_front runs on
// the main thread because it reads GTK windows. notify uses start with an Answer, which its
// callback settles later.
std::vector<platform::Command> NotificationPlugin::commands() {
  std::vector<platform::Command> commands{
      {.name = "is_permission_granted",
       .thread = platform::CommandThread::Worker,
       .run = [this](const platform::CommandCall&) -> platform::CommandResult {
         return nlohmann::json(bus_ != nullptr && notification_service_on_bus());
       }},
      {.name = "request_permission",
       .thread = platform::CommandThread::Worker,
       .run = [this](const platform::CommandCall&) -> platform::CommandResult {
         return nlohmann::json(bus_ != nullptr && notification_service_on_bus() ? "granted"
                                                                                : "denied");
       }},
      {.name = "app_in_front",
       .thread = platform::CommandThread::Main,
       .run = [](const platform::CommandCall&) -> platform::CommandResult {
         return nlohmann::json(program_in_front());
       }},
      {.name = "notify",
       .start = [this](const platform::CommandCall& call,
                       platform::Answer answer) { notify(call, std::move(answer)); }},
  };
  // Each unavailable name gets a main-thread command whose error names the command that was
  // called.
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
