#include "platform/software_gl.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace niral::platform {
namespace {

struct Case {
  std::optional<std::string> always_software;
  std::optional<std::string> gallium_driver;
  bool render_node_usable;
  bool software;
};

TEST(SoftwareGl, JudgedFromWhatMesaIsToldAndTheRenderNodes) {
  const Case cases[] = {
      {std::nullopt, std::nullopt, true, false},
      {std::nullopt, std::nullopt, false, true},  // no GPU to draw on
      {"1", std::nullopt, true, true},
      {"true", std::nullopt, true, true},
      {"0", std::nullopt, true, false},
      {"false", std::nullopt, true, false},
      {"", std::nullopt, true, false},
      {std::nullopt, "llvmpipe", true, true},
      {std::nullopt, "SoftPipe", true, true},
      {std::nullopt, "radeonsi", true, false},
      {std::nullopt, "iris", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gl_drawn_by_processor({c.always_software, c.gallium_driver, c.render_node_usable}),
              c.software)
        << "LIBGL_ALWAYS_SOFTWARE=" << c.always_software.value_or("(unset)")
        << " GALLIUM_DRIVER=" << c.gallium_driver.value_or("(unset)")
        << " render node: " << c.render_node_usable;
  }
}

}  // namespace
}  // namespace niral::platform
