/*
 * Checks the judgement against a table of environment values and render-node states. Also checks
 * that the painting variable is set only when it was unset. SavedVariable puts the process's
 * environment back afterwards, so other tests see it unchanged.
 */
#include "platform/software_gl.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
  // Traced: "" reads as unset, so with a node the answer is hardware. "0" with a node stays
  // hardware, and "iris" without one is software.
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

// Puts a variable back as it was when the test ends.
class SavedVariable {
 public:
  // Copies the text, since a later setenv or unsetenv may invalidate the pointer getenv returned.
  explicit SavedVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) value_ = value;
  }
  // Restores with overwrite on, or removes the variable if it was unset when recorded.
  ~SavedVariable() {
    if (value_) {
      ::setenv(name_, value_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the same variable twice, the second time over whatever the first left.
  SavedVariable(const SavedVariable&) = delete;
  SavedVariable& operator=(const SavedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> value_;
};

TEST(SoftwareGl, PagesArePaintedOnTheProcessorUnlessTheUserSaysOtherwise) {
  // Declared before any change, so its destructor restores the variable after every expectation
  // has run.
  const SavedVariable painting(kCpuPaintingVariable);

  ::unsetenv(kCpuPaintingVariable);
  paint_pages_on_the_processor();
  EXPECT_STREQ(std::getenv(kCpuPaintingVariable), "1");

  ::setenv(kCpuPaintingVariable, "0", 1);
  // The "0" was set before the call, as a user's own value would be, so the call must leave it.
  paint_pages_on_the_processor();
  EXPECT_STREQ(std::getenv(kCpuPaintingVariable), "0");
}

}  // namespace
}  // namespace niral::platform
