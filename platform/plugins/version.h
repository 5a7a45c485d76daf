// Release versions as the updater compares them: semantic versions, with an
// optional leading "v" as release tags often carry.
#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace niral::plugins {

struct Version {
  unsigned long major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers
  std::string build;                     // ignored by comparisons

  static platform::Result<Version> parse(std::string_view text);
  std::string to_string() const;
};

// Semantic-version precedence: build metadata does not count, a pre-release
// comes before its release, numeric identifiers compare as numbers and before
// alphanumeric ones, and a longer identifier list wins a tie.
std::strong_ordering compare(const Version& a, const Version& b);

// Whether `offered` is strictly newer than `current`.
inline bool is_newer(const Version& offered, const Version& current) {
  return compare(offered, current) == std::strong_ordering::greater;
}

}  // namespace niral::plugins
