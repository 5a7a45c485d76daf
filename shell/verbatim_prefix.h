// The folders the framework hands out may carry the Windows verbatim prefix
// ("\\?\C:\..."), which child processes and log lines should not see.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace niral::shell {

// Removes a leading "\\?\" unless it introduces a verbatim UNC path ("\\?\UNC\..."),
// which keeps its prefix. The comparison with "UNC" is case-sensitive.
std::filesystem::path strip_verbatim_prefix(const std::filesystem::path& path);

}  // namespace niral::shell
