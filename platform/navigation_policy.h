// What a window does with a navigation of its page, at every step of it,
// decided from plain facts so that the rules stand apart from the webview
// that asks: the window's handlers only describe the navigation and carry
// the verdict out.
//
// The window's top-level document never leaves the application: a link the
// user follows to a web address opens in the system browser, as does any
// page asked for a new window, and a mail or telephone address goes to the
// system's program for it. Frames inside a page may show other pages (the
// bridge refuses their calls).
#pragma once

#include <string_view>

namespace niral::platform {

// Where a navigation stands when the window is asked about it.
enum class NavigationStage {
  kAsked,       // asked for; nothing of it is fetched yet
  kResponse,    // its response has arrived
  kStarted,     // the top-level document started to load it
  kRedirected,  // the top-level document's load was sent on to it
  kCommitted,   // the top-level document now shows it
  kFinished,    // the top-level document finished loading it
  kFailed,      // the top-level document could not load it
};

struct NavigationRequest {
  std::string_view address;
  NavigationStage stage = NavigationStage::kAsked;
  // The top-level document navigates, not a frame. The engine says so from
  // the response on; when a navigation is asked for it does not, so what
  // only a frame may load (a frame's inline document) passes then, and the
  // top-level document is held back at a later stage.
  bool top_level = false;
  // The page asked for a new window (a link with a target, window.open).
  bool new_window = false;
  // The user followed a link, as opposed to a script setting the address.
  bool link_clicked = false;
  // Within a user's gesture (a click, a key).
  bool by_user = false;
  // The window has a page to go back to.
  bool can_go_back = false;
};

enum class NavigationVerdict {
  kLoad,            // the engine goes on as it would
  kRefuse,          // nothing happens; the page stays as it is (a failed
                    // load leaves no error page in its place)
  kOpenWithSystem,  // the address goes to the system's program for its
                    // scheme (the browser, the mail or telephone program);
                    // the page stays
  kStop,            // the load under way stops before anything of it shows
  kGoBack,          // the window goes back to the page it left, kept whole
                    // in the engine's page cache
  kLoadFirstPage,   // the window loads its first address again
};

// The decision on `request` in a window whose first page is
// `initial_address`.
NavigationVerdict decide_navigation(const NavigationRequest& request,
                                    std::string_view initial_address);

}  // namespace niral::platform
