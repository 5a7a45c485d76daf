// A stand-in for the desktop notification service on the session bus, for
// the desktop tests: it owns the service's name and appends one JSON line
// per notification shown ({"summary", "body"}) to the file it is given,
// after a first line {"ready": true} once the name is its own.
#include <gio/gio.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/notification_interface.h"

namespace {

struct Listener {
  std::string log;
  GDBusNodeInfo* info = nullptr;
  guint32 shown = 0;

  void note(const nlohmann::json& line) const {
    std::ofstream(log, std::ios::app) << line.dump() << "\n";
  }
};

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto& listener = *static_cast<Listener*>(data);
  const std::string name = method;
  if (name == "Notify") {
    const gchar* summary = nullptr;
    const gchar* body = nullptr;
    g_variant_get_child(parameters, 3, "&s", &summary);
    g_variant_get_child(parameters, 4, "&s", &body);
    listener.note({{"summary", summary}, {"body", body}});
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", ++listener.shown));
  } else {
    answer_notification_service_call(method, invocation);
  }
}

void on_bus(GDBusConnection* connection, const gchar*, gpointer data) {
  auto& listener = *static_cast<Listener*>(data);
  static const GDBusInterfaceVTable vtable{&on_call, nullptr, nullptr, {}};
  g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                    listener.info->interfaces[0], &vtable, &listener, nullptr,
                                    nullptr);
}

void on_name(GDBusConnection*, const gchar*, gpointer data) {
  static_cast<Listener*>(data)->note({{"ready", true}});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <log file>\n", argv[0]);
    return 64;
  }
  Listener listener{argv[1], g_dbus_node_info_new_for_xml(kNotificationServiceInterface, nullptr)};
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications",
                 G_BUS_NAME_OWNER_FLAGS_REPLACE, &on_bus, &on_name, nullptr, &listener, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
}
