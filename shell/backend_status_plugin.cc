#include "shell/backend_status_plugin.h"

#include "platform/app.h"
#include "shell/backend_process.h"

namespace niral::shell {

std::vector<platform::Command> BackendStatusPlugin::commands() {
  return {{.name = "status",
           .thread = platform::CommandThread::Main,
           .run = [](const platform::CommandCall& call) -> platform::CommandResult {
             // The setup hook registers the state before any page call is
             // handled; without it, no backend was started.
             BackendProcess::Status status;
             std::string notice;
             if (const auto state = call.app.try_state<BackendProcess>()) {
               status = state->status();
               notice = state->take_notice();
             }
             nlohmann::json answer{{"started", status.started}, {"running", status.running}};
             if (!notice.empty()) answer["notice"] = notice;
             return answer;
           }}};
}

}  // namespace niral::shell
