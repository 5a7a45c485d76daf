// Starting another program from the running one, as the program itself is
// started again after a restart or an update: with exactly the arguments,
// environment and descriptors it is given, and nothing else of this process
// (no other open descriptor, no blocked or ignored signal).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace niral::platform {

// Where the child finds the first descriptor it is passed; the next ones
// follow in order.
inline constexpr int kFirstPassedDescriptor = 3;

struct SpawnRequest {
  // Run as it stands: a bare name is not looked up on the search path.
  std::filesystem::path program = {};
  // Its arguments, the first one (argv[0]) included. Never empty.
  std::vector<std::string> arguments = {};
  // "NAME=value" entries; nothing gives the child this process's environment.
  std::optional<std::vector<std::string>> environment = {};
  // Open descriptors of this process that the child gets at
  // kFirstPassedDescriptor, kFirstPassedDescriptor + 1, … in this order,
  // whatever their numbers here. They stay open here too.
  std::vector<int> passed_descriptors = {};
  // The child leads a session of its own, so that it outlives this process
  // and its terminal and is not ended with this process's group.
  bool own_session = false;
};

// Starts the program and gives its process id, without waiting for it. The
// error's message is the system's reason.
Result<pid_t> spawn_process(const SpawnRequest& request);

// The environment `current` (a null-terminated list, as `environ`) with
// `name` set to `value`: any entry of that name is replaced.
std::vector<std::string> environment_with(const char* const* current, std::string_view name,
                                          std::string_view value);

}  // namespace niral::platform
