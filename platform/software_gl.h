// Whether the webview's WebGL is drawn by the processor rather than a GPU.
//
// A page cannot tell on its own inside this webview: it reports a made-up
// renderer name to every page. The shell can judge from what Mesa is told
// and from the GPU render nodes it could draw on, and hands the answer to the
// page with the bridge, so that the 3D view gives up what software GL cannot
// afford.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace niral::platform {

struct GlSurroundings {
  std::optional<std::string> always_software;  // LIBGL_ALWAYS_SOFTWARE
  std::optional<std::string> gallium_driver;   // GALLIUM_DRIVER
  bool render_node_usable = false;             // a /dev/dri/renderD* this user may open
};

bool gl_drawn_by_processor(const GlSurroundings& surroundings);

// This process's environment and render nodes.
GlSurroundings current_gl_surroundings();

// The variable that has the webview paint pages with its own rasteriser on
// the processor instead of through GL.
inline constexpr const char* kCpuPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Where GL is drawn by the processor, painting a page's content through that
// GL only adds copies: the webview's processes (which inherit this process's
// environment) paint on the processor instead. It takes less memory and
// draws more frames. A value the user set stays. Call before other threads
// start.
void paint_pages_on_the_processor();

}  // namespace niral::platform
