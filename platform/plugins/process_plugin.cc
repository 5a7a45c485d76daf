/*
 * Registers two commands that run on the main thread. "exit" checks an optional integer code and
 * hands it to the app's exit. "restart" calls the app's restart. Both answer with JSON null.
 */
#include "platform/plugins/process_plugin.h"

#include <limits>

#include "platform/app.h"

namespace niral::plugins {

std::vector<platform::Command> ProcessPlugin::commands() {
  return {
      {.name = "exit",
       .thread = platform::CommandThread::Main,
       .run = [](const platform::CommandCall& call) -> platform::CommandResult {
         int code = 0;
         if (const auto found = call.args.find("code"); found != call.args.end()) {
           // The code is read as long long before the range test, so a value such as 3000000000 is
           // refused instead of being narrowed by get<int>. Without a code, the exit code is 0.
           if (!found->is_number_integer() ||
               found->get<long long>() < std::numeric_limits<int>::min() ||
               found->get<long long>() > std::numeric_limits<int>::max()) {
             return platform::make_error(call.command +
                                         ": the argument code must be a whole number");
           }
           code = found->get<int>();
         }
         call.app.exit(code);
         return nlohmann::json(nullptr);
       }},
      {.name = "restart",
       .thread = platform::CommandThread::Main,
       .run = [](const platform::CommandCall& call) -> platform::CommandResult {
         call.app.restart();
         return nlohmann::json(nullptr);
       }},
  };
}

}  // namespace niral::plugins
