// Driving a window's page from a WebDriver client (the engine's own driver)
// for the page's tests in the real window. Off unless the builder was asked
// for it: the program asks only when started with its test switch in a
// build that is not a Release one.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace niral::platform {

// Allows automation on `context`: a driver that starts a session gets the
// web view of the window labelled `window_label` (made controlled by
// automation when it is created), never a new one. `find_view` looks the
// window's view up when the session asks; nullptr when the window is gone.
void allow_automation(WebKitWebContext* context, std::string window_label,
                      std::function<WebKitWebView*(const std::string&)> find_view);

}  // namespace niral::platform
