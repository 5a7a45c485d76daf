/*
 * Tests window_config_from_options on a full set of options and on a table of bad inputs, each
 * paired with the exact message it must give.
 */
#include "platform/window_options.h"

#include <gtest/gtest.h>

namespace niral::platform {
namespace {

using nlohmann::json;

TEST(WindowOptions, CompactWindowOptionsBecomeItsConfig) {
  const auto config = window_config_from_options(json{{"label", "compacto"},
                                                      {"url", "/?compact"},
                                                      {"title", "NIRAL · compacto"},
                                                      {"width", 380},
                                                      {"height", 640},
                                                      {"minWidth", 300},
                                                      {"minHeight", 320},
                                                      {"alwaysOnTop", true},
                                                      {"resizable", true},
                                                      {"someFutureOption", 1}});
  ASSERT_TRUE(config.ok()) << config.error().message;
  EXPECT_EQ(config->label, "compacto");
  EXPECT_EQ(config->url, "/?compact");
  EXPECT_EQ(config->title, "NIRAL · compacto");
  EXPECT_EQ(config->width, 380);
  EXPECT_EQ(config->height, 640);
  EXPECT_EQ(config->min_width, 300);
  EXPECT_EQ(config->min_height, 320);
  EXPECT_TRUE(config->always_on_top);
  EXPECT_TRUE(config->resizable);
  // center and x are not given, so they keep their defaults: false, and no value.
  EXPECT_FALSE(config->center);
  EXPECT_FALSE(config->x.has_value());
}

TEST(WindowOptions, BadOptionsGetAClearError) {
  const std::pair<json, std::string_view> cases[] = {
      {json::array(), "the window options must be an object"},
      {json::object(), "option label is required"},
      {json{{"label", ""}}, "option label is required"},
      {json{{"label", 7}}, "option label must be text"},
      {json{{"label", "x"}, {"width", "wide"}}, "option width must be a size in pixels"},
      {json{{"label", "x"}, {"height", 0}}, "option height must be a size in pixels"},
      {json{{"label", "x"}, {"minWidth", -5}}, "option minWidth must be a size in pixels"},
      {json{{"label", "x"}, {"alwaysOnTop", "yes"}}, "option alwaysOnTop must be true or false"},
      {json{{"label", "x"}, {"x", "left"}}, "option x must be a number"},
  };
  for (const auto& [options, message] : cases) {
    const auto config = window_config_from_options(options);
    ASSERT_FALSE(config.ok()) << options.dump();
    EXPECT_EQ(config.error().message, message) << options.dump();
  }
}

}  // namespace
}  // namespace niral::platform
