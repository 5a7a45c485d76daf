// Process control: "plugin:process|exit" (with a code) and "plugin:process|restart".
#pragma once

#include "platform/plugin.h"

namespace niral::plugins {

class ProcessPlugin final : public platform::Plugin {
 public:
  std::string name() const override { return "process"; }
  std::vector<platform::Command> commands() override;
};

}  // namespace niral::plugins
