// "plugin:backend|status": what the page may know of the backend the shell
// supervises. The answer {started, running} tells the page whether to wait
// for a backend that is still starting or to fall back to its simulator.
#pragma once

#include "platform/plugin.h"

namespace niral::shell {

class BackendStatusPlugin final : public platform::Plugin {
 public:
  std::string name() const override { return "backend"; }
  std::vector<platform::Command> commands() override;
};

}  // namespace niral::shell
