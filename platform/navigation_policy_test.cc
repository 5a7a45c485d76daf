#include "platform/navigation_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace niral::platform {
namespace {

constexpr std::string_view kInitial = "niral://localhost/index.html";

struct Case {
  NavigationRequest request;
  NavigationVerdict verdict;
  // The window's first page: the application's, unless the shell itself
  // opened the window elsewhere.
  std::string_view initial = kInitial;
};

const char* verdict_name(NavigationVerdict verdict) {
  switch (verdict) {
    case NavigationVerdict::kLoad:
      return "load";
    case NavigationVerdict::kRefuse:
      return "refuse";
    case NavigationVerdict::kOpenWithSystem:
      return "open with the system";
    case NavigationVerdict::kStop:
      return "stop";
    case NavigationVerdict::kGoBack:
      return "go back";
    case NavigationVerdict::kLoadFirstPage:
      return "load the first page";
  }
  return "?";
}

const char* stage_name(NavigationStage stage) {
  switch (stage) {
    case NavigationStage::kAsked:
      return "asked";
    case NavigationStage::kResponse:
      return "response";
    case NavigationStage::kStarted:
      return "started";
    case NavigationStage::kRedirected:
      return "redirected";
    case NavigationStage::kCommitted:
      return "committed";
    case NavigationStage::kFinished:
      return "finished";
    case NavigationStage::kFailed:
      return "failed";
  }
  return "?";
}

std::string described(const Case& c) {
  const NavigationRequest& request = c.request;
  return std::string(request.address) + " " + stage_name(request.stage) +
         (request.top_level ? " top-level" : "") + (request.new_window ? " new window" : "") +
         (request.link_clicked ? " link" : "") + (request.by_user ? " by user" : "") +
         (request.can_go_back ? " can go back" : "") + " in a window first at " +
         std::string(c.initial);
}

TEST(NavigationPolicy, DecidesEveryStepOfANavigation) {
  using enum NavigationVerdict;
  using enum NavigationStage;
  const Case cases[] = {
      // Asked for, before anything is fetched. The application's own pages,
      // under its one spelling only.
      {{.address = "niral://localhost/index.html"}, kLoad},
      {{.address = "niral://localhost/?compact", .link_clicked = true, .by_user = true}, kLoad},
      {{.address = "niral://LOCALHOST/"}, kRefuse},
      {{.address = "niral://LocalHost/index.html", .link_clicked = true, .by_user = true}, kRefuse},
      {{.address = "niral://localhost.evil.example/"}, kRefuse},
      // A frame's inline document and the page's own data: only frames can
      // show them, and the top-level document is held back later.
      {{.address = "about:srcdoc"}, kLoad},
      {{.address = "data:text/html,hola"}, kLoad},
      {{.address = "blob:niral://localhost/1234"}, kLoad},
      // Web pages: a followed link opens in the browser; a script's
      // navigation passes here and is refused when its response arrives in
      // the top-level document (frames may show web pages).
      {{.address = "https://example.com/", .link_clicked = true, .by_user = true}, kOpenWithSystem},
      {{.address = "https://example.com/", .link_clicked = true}, kLoad},
      {{.address = "http://example.com/", .by_user = true}, kLoad},
      // Mail and telephone: to the system's program when the user asked.
      {{.address = "mailto:alguien@example.com", .link_clicked = true, .by_user = true},
       kOpenWithSystem},
      {{.address = "tel:+34600000000", .by_user = true}, kOpenWithSystem},
      {{.address = "mailto:alguien@example.com"}, kRefuse},
      // New windows never open inside the program.
      {{.address = "https://example.com/",
        .new_window = true,
        .link_clicked = true,
        .by_user = true},
       kOpenWithSystem},
      {{.address = "https://example.com/", .new_window = true}, kRefuse},
      {{.address = "niral://localhost/index.html",
        .new_window = true,
        .link_clicked = true,
        .by_user = true},
       kRefuse},
      {{.address = "mailto:alguien@example.com",
        .new_window = true,
        .link_clicked = true,
        .by_user = true},
       kOpenWithSystem},
      // What would only leave a blank or an error page behind.
      {{.address = "about:blank"}, kRefuse},
      {{.address = "file:///etc/passwd", .link_clicked = true, .by_user = true}, kRefuse},
      {{.address = "javascript:alert(1)"}, kRefuse},
      {{.address = "otro://cosa"}, kRefuse},
      {{.address = ""}, kRefuse},

      // The response: the top-level document shows only the application;
      // a frame may show another origin's page.
      {{.address = "niral://localhost/index.html", .stage = kResponse, .top_level = true}, kLoad},
      {{.address = "niral://localhost/?compact#arriba", .stage = kResponse, .top_level = true},
       kLoad},
      {{.address = "niral://localhost", .stage = kResponse, .top_level = true}, kLoad},
      {{.address = "https://example.com/", .stage = kResponse, .top_level = true}, kRefuse},
      {{.address = "niral://LOCALHOST/", .stage = kResponse, .top_level = true}, kRefuse},
      {{.address = "https://example.com/", .stage = kResponse}, kLoad},

      // The top-level document's load towards what it may not show: stopped
      // before it shows; once in place (an inline document is, at once) the
      // window goes back, or starts over when there is nothing to go back to.
      {{.address = "niral://localhost/index.html", .stage = kStarted, .top_level = true}, kLoad},
      {{.address = "niral://LocalHost/index.html", .stage = kStarted, .top_level = true}, kStop},
      {{.address = "https://example.com/", .stage = kRedirected, .top_level = true}, kStop},
      {{.address = "niral://localhost/?compact", .stage = kRedirected, .top_level = true}, kLoad},
      {{.address = "about:srcdoc", .stage = kCommitted, .top_level = true, .can_go_back = true},
       kGoBack},
      {{.address = "about:srcdoc", .stage = kCommitted, .top_level = true}, kLoadFirstPage},
      {{.address = "data:text/html,hola", .stage = kCommitted, .top_level = true}, kLoadFirstPage},
      {{.address = "blob:niral://localhost/1234",
        .stage = kCommitted,
        .top_level = true,
        .can_go_back = true},
       kGoBack},
      {{.address = "niral://localhost/index.html",
        .stage = kCommitted,
        .top_level = true,
        .can_go_back = true},
       kLoad},
      {{.address = "about:srcdoc", .stage = kFinished, .top_level = true}, kLoad},
      // A load the window refused, or could not make, of what it may not
      // show leaves the page as it was; a page of the application that fails
      // gets the engine's error page.
      {{.address = "https://example.com/", .stage = kFailed, .top_level = true}, kRefuse},
      {{.address = "about:srcdoc", .stage = kFailed, .top_level = true}, kRefuse},
      {{.address = "niral://localhost/falta.html", .stage = kFailed, .top_level = true}, kLoad},

      // A window the shell itself opened elsewhere may stay there.
      {{.address = "about:blank"}, kLoad, "about:blank"},
      {{.address = "about:blank", .stage = kResponse, .top_level = true}, kLoad, "about:blank"},
      {{.address = "about:blank", .stage = kCommitted, .top_level = true}, kLoad, "about:blank"},
      {{.address = "about:blank", .stage = kCommitted, .top_level = true}, kLoadFirstPage},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(verdict_name(decide_navigation(c.request, c.initial)), verdict_name(c.verdict))
        << described(c);
  }
}

}  // namespace
}  // namespace niral::platform
