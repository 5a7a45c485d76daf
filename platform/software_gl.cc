/*
 * Decides whether the webview's GL falls to the processor, judging from two Mesa variables and the
 * /dev/dri render nodes this user may open. current_gl_surroundings gathers those inputs and
 * gl_drawn_by_processor weighs them in a fixed order. paint_pages_on_the_processor only touches
 * the environment, so it must run before the webview's processes start.
 */
#include "platform/software_gl.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace niral::platform {
namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Mesa reads a boolean variable as set unless it says otherwise.
bool says_yes(const std::optional<std::string>& value) {
  // An unset or empty value says no. Any value other than the listed negatives says yes, so "1",
  // "TRUE" and "on" all do.
  if (!value || value->empty()) return false;
  const std::string text = lowered(*value);
  return text != "0" && text != "false" && text != "no" && text != "n" && text != "f";
}

// Compared after lowering, so "SoftPipe" matches too.
constexpr std::array<std::string_view, 3> kSoftwareGalliumDrivers = {"llvmpipe", "softpipe", "swr"};

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

bool any_render_node_usable() {
  std::error_code error;
  // A missing or unreadable /dev/dri fills `error` and leaves the iterator at its end, so the
  // answer is false.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (!entry.path().filename().string().starts_with("renderD")) continue;
    if (::access(entry.path().c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

}  // namespace

bool gl_drawn_by_processor(const GlSurroundings& surroundings) {
  // A "no" here does not force a GPU; the judgement falls through to the checks below.
  if (says_yes(surroundings.always_software)) return true;
  if (surroundings.gallium_driver &&
      std::ranges::find(kSoftwareGalliumDrivers, lowered(*surroundings.gallium_driver)) !=
          kSoftwareGalliumDrivers.end()) {
    return true;
  }
  // Without a usable render node, a hardware driver name is not enough: "iris" with no node counts
  // as software.
  return !surroundings.render_node_usable;
}

// The third argument 0 keeps any value already set.
void paint_pages_on_the_processor() { ::setenv(kCpuPaintingVariable, "1", 0); }

GlSurroundings current_gl_surroundings() {
  return {environment("LIBGL_ALWAYS_SOFTWARE"), environment("GALLIUM_DRIVER"),
          any_render_node_usable()};
}

}  // namespace niral::platform
