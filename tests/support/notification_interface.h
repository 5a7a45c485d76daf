#pragma once

#include <gio/gio.h>

// The desktop notification service's D-Bus interface, as the stand-in
// services of the desktop tests offer it.
inline constexpr const char* kNotificationServiceInterface = R"xml(
  <node><interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface></node>)xml";

// Answers every call of the interface but Notify as a quiet service would:
// body text only, a stand-in's name and version, and nothing to close.
inline void answer_notification_service_call(const gchar* method,
                                             GDBusMethodInvocation* invocation) {
  if (g_strcmp0(method, "GetCapabilities") == 0) {
    const gchar* capabilities[] = {"body", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else if (g_strcmp0(method, "GetServerInformation") == 0) {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(ssss)", "stand-in", "niral-tests", "1.0", "1.2"));
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}
