// Notifications through the desktop notification service: the commands the
// page uses ("is_permission_granted", "request_permission", "notify"); the
// others of the group answer that they are not available here.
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

 private:
  std::atomic<bool> ready_ = false;
};

}  // namespace niral::plugins
