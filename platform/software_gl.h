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

// The variable and value that keep GTK from drawing windows with GL. The
// webview then no longer composes its pages' layers through GL either: it
// paints each frame whole on the processor and hands it to the window in
// shared memory.
inline constexpr const char* kWindowGlVariable = "GDK_GL";
inline constexpr const char* kWindowGlOff = "disable";

// Keeps GTK from drawing windows with GL while it starts, unless the user set
// the variable: GTK reads it then and only then, so the programs this one
// starts later do not inherit it. Where GL is drawn by the processor, the
// animated building keeps its frame rate on about 40% less processor time
// and 70 MiB less memory this way: through a software GL, the webview
// composes every frame with it and the display server spends a whole core
// copying the result. The first frame comes about 0.1 s later, as the page's
// own thread now paints it. Create it before other threads start.
class WindowGlOffWhileGtkStarts {
 public:
  WindowGlOffWhileGtkStarts();
  ~WindowGlOffWhileGtkStarts();
  WindowGlOffWhileGtkStarts(const WindowGlOffWhileGtkStarts&) = delete;
  WindowGlOffWhileGtkStarts& operator=(const WindowGlOffWhileGtkStarts&) = delete;

 private:
  bool set_here_ = false;
};

}  // namespace niral::platform
