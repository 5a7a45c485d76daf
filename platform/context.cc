/*
 * Parses text of the form major.minor.patch, with optional -pre-release and +build parts, into a
 * SemanticVersion, and writes one back as text.
 */
#include "platform/context.h"

#include <charconv>

namespace niral::platform {
namespace {

// Accepts plain decimal digits only, and the whole text must be consumed. Empty text, a leading
// zero as in "01" (though "0" itself is accepted), or a value too big for unsigned gives false.
bool parse_number(std::string_view text, unsigned& out) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

Result<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  SemanticVersion version;
  auto core = text;
  // The text after the first '+' is split off before the first '-' is searched for. So
  // "1.0.0-a+b-c" has pre-release "a" and build metadata "b-c".
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    version.build_metadata = std::string(core.substr(plus + 1));
    core = core.substr(0, plus);
  }
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(core.substr(dash + 1));
    core = core.substr(0, dash);
  }
  const auto first = core.find('.');
  const auto second = first == std::string_view::npos ? first : core.find('.', first + 1);
  if (second == std::string_view::npos || !parse_number(core.substr(0, first), version.major) ||
      !parse_number(core.substr(first + 1, second - first - 1), version.minor) ||
      !parse_number(core.substr(second + 1), version.patch)) {
    return make_error("invalid version \"" + std::string(text) + "\"");
  }
  return version;
}

std::string SemanticVersion::to_string() const {
  std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) text += "-" + pre_release;
  if (!build_metadata.empty()) text += "+" + build_metadata;
  return text;
}

}  // namespace niral::platform
