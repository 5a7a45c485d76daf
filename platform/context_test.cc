/*
 * Checks SemanticVersion parsing and that to_string gives back the parsed text.
 */
#include "platform/context.h"

#include <gtest/gtest.h>

namespace niral::platform {
namespace {

TEST(SemanticVersion, ParsesValidVersionsAndRejectsOthers) {
  const auto version = SemanticVersion::parse("0.2.1");
  ASSERT_TRUE(version.ok());
  EXPECT_EQ(*version, (SemanticVersion{0, 2, 1, "", ""}));
  EXPECT_EQ(version->to_string(), "0.2.1");

  const auto full = SemanticVersion::parse("1.10.0-beta.2+build.7");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(*full, (SemanticVersion{1, 10, 0, "beta.2", "build.7"}));
  EXPECT_EQ(full->to_string(), "1.10.0-beta.2+build.7");

  // Rejected: too few parts, letters, a leading zero, an empty part, a fourth part, a leading dash
  // (which turns the rest into pre-release and leaves no core), and a patch too large for
  // unsigned.
  for (const std::string_view bad : {"", "1", "1.2", "1.2.x", "01.2.3", "1..3", "1.2.3.4", "-1.2.3",
                                     "1.2.99999999999999999999"}) {
    const auto parsed = SemanticVersion::parse(bad);
    EXPECT_FALSE(parsed.ok()) << "\"" << bad << "\" should not parse";
  }
}

}  // namespace
}  // namespace niral::platform
