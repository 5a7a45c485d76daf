// The folders the backend supervisor needs, in their Linux form: the resource
// folder is the executable's folder, the application data folder lives in the
// XDG data folder under the application identifier.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/backend_launch.h"

namespace niral::shell {

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// $XDG_DATA_HOME (only when absolute, as the XDG rules ask), else
// $HOME/.local/share, joined with `identifier`. Nothing without either.
std::optional<std::filesystem::path> application_data_dir(std::string_view identifier,
                                                          const EnvironmentLookup& lookup);

// The folder holding the running executable, or nothing when it cannot be read.
std::optional<std::filesystem::path> executable_dir();

EnvironmentLookup process_environment_lookup();

// The search facts of this machine for the application `identifier`.
BackendSearch backend_search_for(std::string_view identifier, const EnvironmentLookup& lookup);

}  // namespace niral::shell
