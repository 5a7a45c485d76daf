/*
 * Checks the data folder's fallback order with environment values passed in directly, and the
 * /proc readers against this running test binary.
 */
#include "platform/app_paths.h"

#include <gtest/gtest.h>

namespace niral::platform {
namespace {

TEST(ApplicationDataDir, FollowsTheXdgDataHomeThenHome) {
  const char* id = "do.com.velkop.niral";
  EXPECT_EQ(application_data_dir(id, "/xdg/data", "/home/ana"),
            std::filesystem::path("/xdg/data/do.com.velkop.niral"));
  EXPECT_EQ(application_data_dir(id, nullptr, "/home/ana"),
            std::filesystem::path("/home/ana/.local/share/do.com.velkop.niral"));
  // A relative XDG_DATA_HOME is invalid and ignored.
  EXPECT_EQ(application_data_dir(id, "relative", "/home/ana"),
            std::filesystem::path("/home/ana/.local/share/do.com.velkop.niral"));
  // An empty XDG value is not absolute and a null HOME gives nothing, so no folder results.
  EXPECT_EQ(application_data_dir(id, "", nullptr), std::nullopt);
}

TEST(ProcessArguments, StartWithThisProgram) {
  const auto arguments = process_arguments();
  ASSERT_FALSE(arguments.empty());
  // Relies on the test binary's name containing platform_test.
  EXPECT_NE(arguments.front().find("platform_test"), std::string::npos) << arguments.front();
  EXPECT_TRUE(executable_dir().has_value());
}

}  // namespace
}  // namespace niral::platform
