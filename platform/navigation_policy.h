// What a window does with a navigation of its page, decided from plain facts
// so that the rules stand apart from the webview that asks.
//
// The window's top-level document never leaves the application: a link the
// user follows to a web address opens in the system browser, as does any
// page asked for a new window, and a mail or telephone address goes to the
// system's program for it. Frames inside a page may show other pages (the
// bridge refuses their calls).
#pragma once

#include <string_view>

namespace niral::platform {

struct NavigationRequest {
  std::string_view address;
  // The page asked for a new window (a link with a target, window.open).
  bool new_window = false;
  // The user followed a link, as opposed to a script setting the address.
  bool link_clicked = false;
  // Within a user's gesture (a click, a key).
  bool by_user = false;
};

enum class NavigationVerdict {
  kLoad,            // the frame or the document it concerns loads it
  kRefuse,          // nothing happens; the page stays as it is
  kOpenWithSystem,  // the address goes to the system's program; the page stays
};

// The decision on a navigation before anything of it is fetched. The engine
// does not say here whether the top-level document or a frame navigates, so
// what only a frame may load (a frame's inline document) passes, and the
// top-level document is held to top_level_may_show() later.
NavigationVerdict decide_navigation(const NavigationRequest& request,
                                    std::string_view initial_address);

// What the window's top-level document may show: the application's own
// pages, and the address the shell itself put there. Anything else would
// leave a blank page or another origin's page in the window.
bool top_level_may_show(std::string_view address, std::string_view initial_address);

}  // namespace niral::platform
