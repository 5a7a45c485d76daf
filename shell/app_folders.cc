/*
 * Works out the folders the backend search uses from environment values. The values are read
 * through an injected lookup, so tests can pass their own. backend_search_for combines the
 * executable's folder, the data folder, an optional server-folder override and the compiled-in
 * source folder.
 */
#include "shell/app_folders.h"

#include <cstdlib>
#include <system_error>

#ifndef NIRAL_SHELL_SOURCE_DIR
#error "NIRAL_SHELL_SOURCE_DIR must name the shell's source folder"
#endif

namespace niral::shell {
namespace fs = std::filesystem;

std::optional<fs::path> application_data_dir(std::string_view identifier,
                                             const EnvironmentLookup& lookup) {
  // An empty or relative XDG_DATA_HOME falls through to HOME. For example, XDG_DATA_HOME "data"
  // with HOME "/home/u" and identifier "app" gives /home/u/.local/share/app.
  if (const auto data_home = lookup("XDG_DATA_HOME");
      data_home && fs::path(*data_home).is_absolute()) {
    return fs::path(*data_home) / identifier;
  }
  if (const auto home = lookup("HOME"); home && !home->empty()) {
    return fs::path(*home) / ".local" / "share" / identifier;
  }
  return std::nullopt;
}

std::optional<fs::path> executable_dir() {
  std::error_code error;
  // On Linux, /proc/self/exe is a symlink to the running binary.
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error || executable.empty()) return std::nullopt;
  return executable.parent_path();
}

EnvironmentLookup process_environment_lookup() {
  return [](std::string_view name) -> std::optional<std::string> {
    // getenv needs a NUL-terminated name, so the string_view is copied into a std::string.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

BackendSearch backend_search_for(std::string_view identifier, const EnvironmentLookup& lookup) {
  // The override is passed to server_dir_override_from only when the variable is set. Otherwise it
  // stays empty.
  const auto override_text = lookup("CALVORNA_SERVER_DIR");
  return BackendSearch{
      .resource_dir = executable_dir(),
      .app_data_dir = application_data_dir(identifier, lookup),
      .server_dir_override =
          override_text ? server_dir_override_from(override_text->c_str()) : std::nullopt,
      .source_dir = NIRAL_SHELL_SOURCE_DIR,
  };
}

}  // namespace niral::shell
