// Start at login: "plugin:autostart|enable", "disable" and "is_enabled",
// through an XDG autostart entry named after the application identifier.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/plugin.h"

namespace niral::plugins {

class AutostartPlugin final : public platform::Plugin {
 public:
  std::string name() const override { return "autostart"; }
  std::vector<platform::Command> commands() override;
};

}  // namespace niral::plugins
