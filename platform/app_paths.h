// Where the application keeps its data and finds its resources.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace niral::platform {

// $XDG_DATA_HOME (when set and absolute), else $HOME/.local/share, joined
// with the identifier. Nothing when neither gives an absolute folder.
std::optional<std::filesystem::path> application_data_dir(std::string_view identifier,
                                                          const char* xdg_data_home,
                                                          const char* home);

// The folder of the running executable, when it can be found.
std::optional<std::filesystem::path> executable_dir();

// The running executable's path, when it can be found. Read it at start-up:
// once the file has been replaced or removed the kernel names a deleted file.
std::optional<std::filesystem::path> executable_path();

// The arguments this process was started with, argv[0] included.
std::vector<std::string> process_arguments();

}  // namespace niral::platform
