// Notifications through the desktop notification service: the commands the
// page uses ("is_permission_granted", "request_permission", "notify"); the
// others of the group answer that they are not available here. Permission is
// granted only while a notification service is on the session bus (running,
// or started by the bus on the first call), so a notice is never lost
// silently. The page script gives the page a browser-style `Notification`
// that goes through these commands. A notice waits a few seconds at most for
// the service and holds no worker thread meanwhile.
#pragma once

#include <gio/gio.h>

#include <string>

#include "platform/plugin.h"

namespace niral::plugins {

class NotificationPlugin final : public platform::Plugin {
 public:
  ~NotificationPlugin() override;
  std::string name() const override { return "notification"; }
  std::vector<platform::Command> commands() override;
  platform::Result<void> init(platform::App& app) override;
  std::string page_script() const override;

 private:
  // Shows one notice; answers when the service has taken it, or with an
  // error once it has not within a few seconds.
  void notify(const platform::CommandCall& call, platform::Answer answer) const;

  // Set by init, before any call; read-only afterwards.
  GDBusConnection* bus_ = nullptr;
  std::string app_name_;
};

}  // namespace niral::plugins
