/*
 * Finds where the application lives on disk and how it was started, from environment values the
 * caller passes in and from the process's own /proc entries. Each lookup reports failure as an
 * empty result, not an error.
 */
#include "platform/app_paths.h"

#include <fstream>
#include <iterator>

namespace niral::platform {

std::optional<std::filesystem::path> application_data_dir(std::string_view identifier,
                                                          const char* xdg_data_home,
                                                          const char* home) {
  // Only an absolute value counts, so a relative or empty XDG_DATA_HOME falls through to HOME.
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
    return std::filesystem::path(xdg_data_home) / identifier;
  }
  if (home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / ".local" / "share" / identifier;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> executable_path() {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || executable.empty()) return std::nullopt;
  return executable;
}

std::optional<std::filesystem::path> executable_dir() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return executable.parent_path();
}

std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all(std::istreambuf_iterator<char>(in), {});
  std::vector<std::string> arguments;
  std::size_t start = 0;
  // The file ends each argument with a NUL, so "a", NUL, "b", NUL gives {"a", "b"}: after the last
  // NUL, start equals the size and the loop stops without an empty entry. A last argument with no
  // NUL is taken whole through the npos length. An unreadable file gives an empty list.
  while (start < all.size()) {
    const auto end = all.find('\0', start);
    arguments.push_back(all.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

}  // namespace niral::platform
