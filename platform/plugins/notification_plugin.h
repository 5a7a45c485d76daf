// Notifications through the desktop notification service: the commands the
// page uses ("is_permission_granted", "request_permission", "notify"); the
// others of the group answer that they are not available here. Permission is
// granted only while a notification service is on the session bus (running,
// or started by the bus on the first call), so a notice is never lost
// silently. The page script gives the page a browser-style `Notification`
// that goes through these commands.
#pragma once

#include <atomic>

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
  std::atomic<bool> ready_ = false;
};

}  // namespace niral::plugins
