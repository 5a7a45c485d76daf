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

}  // namespace niral::platform
