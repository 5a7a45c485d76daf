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

// What the window's top-level document may show: the application's own
// pages, and the address the shell itself put there. Anything else would
// leave a blank page or another origin's page in the window.
bool top_level_may_show(std::string_view address, std::string_view initial_address) {
  return is_local_page(address) || address == initial_address;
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

// Before anything is fetched: the engine does not say yet whether the
// top-level document or a frame navigates.
NavigationVerdict decide_asked(const NavigationRequest& request, std::string_view initial_address) {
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

// Once the top-level document is known to navigate towards an address it may
// not show. A frame's inline document (about:srcdoc) is not fetched, so the
// engine puts it in place at once, without a response to refuse and before
// a stop could reach it: the window goes back, or starts over.
NavigationVerdict hold_back(const NavigationRequest& request) {
  switch (request.stage) {
    case NavigationStage::kAsked:
    case NavigationStage::kResponse:
    case NavigationStage::kFailed:
      return NavigationVerdict::kRefuse;
    case NavigationStage::kStarted:
    case NavigationStage::kRedirected:
      return NavigationVerdict::kStop;
    case NavigationStage::kCommitted:
      return request.can_go_back ? NavigationVerdict::kGoBack : NavigationVerdict::kLoadFirstPage;
    case NavigationStage::kFinished:
      break;
  }
  return NavigationVerdict::kLoad;
}

}  // namespace

NavigationVerdict decide_navigation(const NavigationRequest& request,
                                    std::string_view initial_address) {
  if (request.stage == NavigationStage::kAsked) return decide_asked(request, initial_address);
  if (!request.top_level || top_level_may_show(request.address, initial_address)) {
    return NavigationVerdict::kLoad;
  }
  return hold_back(request);
}

}  // namespace niral::platform
