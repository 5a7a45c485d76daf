/*
 * Checks Version ordering through is_newer against a table of pairs, checks that strings which are
 * not semantic versions are refused with an "invalid version" message, and checks printing without
 * the tag prefix.
 */
#include "platform/plugins/version.h"

#include <gtest/gtest.h>

namespace niral::plugins {
namespace {

// A parse failure is reported and a zeroed Version is returned, so the comparison still runs.
Version v(const char* text) {
  auto parsed = Version::parse(text);
  EXPECT_TRUE(parsed) << text << ": " << (parsed ? "" : parsed.error().message);
  return parsed ? *parsed : Version{};
}

TEST(Version, StrictlyNewerFollowsSemanticVersionPrecedence) {
  struct Case {
    const char* offered;
    const char* current;
    bool newer;
  };
  const Case cases[] = {
      {"0.2.2", "0.2.1", true},
      {"0.3.0", "0.2.9", true},
      {"1.0.0", "0.99.99", true},
      {"0.10.0", "0.9.0", true},  // numbers, not text
      {"0.2.1", "0.2.1", false},  // same version is not offered
      {"0.2.0", "0.2.1", false},  // older is never offered
      {"v0.2.2", "0.2.1", true},
      {"0.2.1+build.7", "0.2.1", false},  // build metadata does not count
      {"0.3.0-beta.1", "0.2.1", true},
      {"0.2.1-beta.1", "0.2.1", false},  // a pre-release precedes its release
      {"0.2.1", "0.2.1-rc.1", true},
      {"1.0.0-alpha.1", "1.0.0-alpha", true},
      {"1.0.0-alpha.beta", "1.0.0-alpha.1", true},  // text beats numbers
      {"1.0.0-beta.11", "1.0.0-beta.2", true},      // numeric identifiers as numbers
      {"1.0.0-rc.1", "1.0.0-beta.11", true},
      {"1.0.0-alpha", "1.0.0-alpha", false},
      {"4294967297.0.0", "4294967296.0.0", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_newer(v(c.offered), v(c.current)), c.newer) << c.offered << " vs " << c.current;
  }
}

TEST(Version, RejectsWhatIsNotASemanticVersion) {
  // Each entry breaks a different rule: the core part count, leading zeros, a non-number, an empty
  // or zero-led pre-release, an empty identifier, an empty build, an underscore, a leading dash, a
  // trailing space, and a part too large for unsigned long.
  for (const char* text :
       {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3-a..b",
        "1.2.3+", "1.2.3+a_b", "-1.2.3", "1.2.3 ", "99999999999999999999999.0.0"}) {
    const auto parsed = Version::parse(text);
    EXPECT_FALSE(parsed) << "accepted \"" << text << "\"";
    if (!parsed) {
      // Every refusal should carry the prefix that parse's fail lambda adds.
      EXPECT_NE(parsed.error().message.find("invalid version"), std::string::npos);
    }
  }
}

TEST(Version, PrintsWithoutTheTagPrefix) {
  // The leading v is dropped while the pre-release and build are kept.
  EXPECT_EQ(v("v1.2.3-rc.1+linux").to_string(), "1.2.3-rc.1+linux");
}

}  // namespace
}  // namespace niral::plugins
