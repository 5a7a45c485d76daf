#include "platform/navigation_policy.h"

#include "platform/page_address.h"

namespace niral::platform {
namespace {

bool is_web_address(std::string_view address) {
  return address.starts_with("http://") || address.starts_with("https://");
}

// Addresses the system hands to the user's mail or telephone program.
bool is_system_handled(std::string_view address) {
  return address.starts_with("mailto:") || address.starts_with("tel:");
}

// What a navigation may load at all: what the top-level document may show,
// web pages (which the top-level document refuses when their response
// arrives), a frame's inline document, and data the page made itself.
// Anything else (about:blank, a file, a scheme nothing here serves) would
// only leave a blank page or an error page behind.
bool may_load(std::string_view address, std::string_view initial_address) {
  return top_level_may_show(address, initial_address) || is_web_address(address) ||
         address == "about:srcdoc" || address.starts_with("data:") || address.starts_with("blob:");
}

}  // namespace

NavigationVerdict decide_navigation(const NavigationRequest& request,
                                    std::string_view initial_address) {
  const std::string_view address = request.address;
  const bool leaves_for_the_system = is_web_address(address) || is_system_handled(address);
  if (request.new_window) {
    return leaves_for_the_system && request.by_user ? NavigationVerdict::kOpenWithSystem
                                                    : NavigationVerdict::kRefuse;
  }
  if (is_system_handled(address)) {
    return request.by_user ? NavigationVerdict::kOpenWithSystem : NavigationVerdict::kRefuse;
  }
  if (is_web_address(address) && request.link_clicked && request.by_user) {
    return NavigationVerdict::kOpenWithSystem;
  }
  return may_load(address, initial_address) ? NavigationVerdict::kLoad : NavigationVerdict::kRefuse;
}

bool top_level_may_show(std::string_view address, std::string_view initial_address) {
  return is_local_page(address) || address == initial_address;
}

}  // namespace niral::platform
