/*
 * Parses and orders semantic versions. parse strips an optional v or V, splits off build metadata
 * after the first '+', then a pre-release after the first '-', and requires exactly three numeric
 * core parts. to_string prints the parsed parts back without the prefix, and compare ranks the
 * core numbers first, then the pre-release identifiers.
 */
#include "platform/plugins/version.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace niral::plugins {
namespace {

// Empty text is not all digits, so an empty part fails every numeric check.
bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Rejects leading zeros ("01", but not "0") and values too large for unsigned long, which
// from_chars reports as an error.
std::optional<unsigned long> number(std::string_view text) {
  if (!all_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Empty pieces are kept: "a..b" gives a, an empty piece and b, and "" gives one empty piece, which
// the callers then refuse.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool valid_identifier(std::string_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(),
                                    [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

}  // namespace

platform::Result<Version> Version::parse(std::string_view text) {
  const auto fail = [&](const char* why) {
    return platform::make_error("invalid version \"" + std::string(text) + "\": " + why);
  };
  std::string_view rest = text;
  // Only one prefix letter is removed, so "vv1.2.3" fails on its core.
  if (rest.starts_with('v') || rest.starts_with('V')) rest.remove_prefix(1);
  Version version;
  // Build metadata is split off first, so a hyphen inside it, as in 1.2.3+a-b, is not read as a
  // pre-release.
  if (const size_t plus = rest.find('+'); plus != std::string_view::npos) {
    const std::string_view build = rest.substr(plus + 1);
    for (const auto id : split(build, '.')) {
      if (!valid_identifier(id)) return fail("bad build metadata");
    }
    version.build = std::string(build);
    rest = rest.substr(0, plus);
  }
  // Later hyphens belong to identifiers: 1.2.3-rc-1 has the single identifier rc-1.
  if (const size_t dash = rest.find('-'); dash != std::string_view::npos) {
    for (const auto id : split(rest.substr(dash + 1), '.')) {
      if (!valid_identifier(id)) return fail("bad pre-release identifier");
      // "01" fails here, while "0" and "0a" pass.
      if (all_digits(id) && !number(id)) return fail("numeric pre-release with a leading zero");
      version.pre_release.emplace_back(id);
    }
    rest = rest.substr(0, dash);
  }
  const auto core = split(rest, '.');
  // "-1.2.3" ends up here: the dash leaves rest empty, which splits into one part.
  if (core.size() != 3) return fail("expected major.minor.patch");
  const auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch) return fail("each part must be a number without leading zeros");
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::string Version::to_string() const {
  std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  // The first identifier follows a hyphen and the rest follow dots: [rc, 1] prints as -rc.1.
  for (size_t i = 0; i < pre_release.size(); ++i) text += (i == 0 ? "-" : ".") + pre_release[i];
  if (!build.empty()) text += "+" + build;
  return text;
}

std::strong_ordering compare(const Version& a, const Version& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // Both empty counts as equal; otherwise the side without a pre-release is greater, so 0.2.1
  // beats 0.2.1-rc.1.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    // A release is newer than any of its pre-releases.
    return b.pre_release.size() <=> a.pre_release.size() == 0
               ? std::strong_ordering::equal
               : (a.pre_release.empty() ? std::strong_ordering::greater
                                        : std::strong_ordering::less);
  }
  const size_t shared = std::min(a.pre_release.size(), b.pre_release.size());
  for (size_t i = 0; i < shared; ++i) {
    const std::string& x = a.pre_release[i];
    const std::string& y = b.pre_release[i];
    const bool x_numeric = all_digits(x), y_numeric = all_digits(y);
    if (x_numeric && y_numeric) {
      // Same length and no leading zeros: the longer one is the larger number.
      if (auto order = x.size() <=> y.size(); order != 0) return order;
      // At equal lengths, comparing the digits as text matches numeric order.
      if (auto order = x <=> y; order != 0) return order;
    } else if (x_numeric != y_numeric) {
      // A numeric identifier ranks below an alphanumeric one: alpha.1 comes before alpha.beta.
      return x_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto order = x <=> y; order != 0) {
      return order;
    }
  }
  // When all shared identifiers are equal, more identifiers wins: alpha comes before alpha.1.
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace niral::plugins
