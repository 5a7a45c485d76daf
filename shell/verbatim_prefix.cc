/*
 * Detects and removes the "\\?\" prefix on the path's text decoded as UTF-8 with replacement
 * characters. Paths without the prefix, and verbatim UNC paths, come back untouched; stripped
 * paths are rebuilt from that decoded text.
 */
#include "shell/verbatim_prefix.h"

#include "platform/utf8.h"

namespace niral::shell {
namespace {

constexpr std::string_view kVerbatimPrefix = R"(\\?\)";

}  // namespace

std::filesystem::path strip_verbatim_prefix(const std::filesystem::path& path) {
  const std::string text = platform::utf8_lossy(path.native());
  if (!text.starts_with(kVerbatimPrefix)) return path;
  const std::string_view rest = std::string_view(text).substr(kVerbatimPrefix.size());
  if (rest.starts_with("UNC")) return path;
  return std::filesystem::path(std::string(rest));
}

}  // namespace niral::shell
