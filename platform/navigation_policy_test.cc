#include "platform/navigation_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace niral::platform {
namespace {

constexpr std::string_view kInitial = "niral://localhost/index.html";

struct Case {
  NavigationRequest request;
  NavigationVerdict verdict;
};

const char* verdict_name(NavigationVerdict verdict) {
  switch (verdict) {
    case NavigationVerdict::kLoad:
      return "load";
    case NavigationVerdict::kRefuse:
      return "refuse";
    case NavigationVerdict::kOpenWithSystem:
      return "open with the system";
  }
  return "?";
}

std::string described(const NavigationRequest& request) {
  return std::string(request.address) + (request.new_window ? " new window" : "") +
         (request.link_clicked ? " link" : "") + (request.by_user ? " by user" : "");
}

TEST(NavigationPolicy, DecidesEachNavigationBeforeItIsFetched) {
  using enum NavigationVerdict;
  const Case cases[] = {
      // The application's own pages, under its one spelling only.
      {{"niral://localhost/index.html"}, kLoad},
      {{"niral://localhost/?compact", false, true, true}, kLoad},
      {{"niral://LOCALHOST/"}, kRefuse},
      {{"niral://LocalHost/index.html", false, true, true}, kRefuse},
      {{"niral://localhost.evil.example/"}, kRefuse},
      // A frame's inline document and the page's own data: only frames can
      // show them, and the top-level document is held back later.
      {{"about:srcdoc"}, kLoad},
      {{"data:text/html,hola"}, kLoad},
      {{"blob:niral://localhost/1234"}, kLoad},
      // Web pages: a followed link opens in the browser; a script's
      // navigation passes here and is refused when its response arrives in
      // the top-level document (frames may show web pages).
      {{"https://example.com/", false, true, true}, kOpenWithSystem},
      {{"https://example.com/", false, true, false}, kLoad},
      {{"http://example.com/", false, false, true}, kLoad},
      // Mail and telephone: to the system's program when the user asked.
      {{"mailto:alguien@example.com", false, true, true}, kOpenWithSystem},
      {{"tel:+34600000000", false, false, true}, kOpenWithSystem},
      {{"mailto:alguien@example.com", false, false, false}, kRefuse},
      // New windows never open inside the program.
      {{"https://example.com/", true, true, true}, kOpenWithSystem},
      {{"https://example.com/", true, false, false}, kRefuse},
      {{"niral://localhost/index.html", true, true, true}, kRefuse},
      {{"mailto:alguien@example.com", true, true, true}, kOpenWithSystem},
      // What would only leave a blank or an error page behind.
      {{"about:blank"}, kRefuse},
      {{"file:///etc/passwd", false, true, true}, kRefuse},
      {{"javascript:alert(1)"}, kRefuse},
      {{"otro://cosa"}, kRefuse},
      {{""}, kRefuse},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(verdict_name(decide_navigation(c.request, kInitial)), verdict_name(c.verdict))
        << described(c.request);
  }
}

TEST(NavigationPolicy, TheTopLevelDocumentShowsOnlyTheApplicationAndItsFirstAddress) {
  const std::pair<std::string_view, bool> cases[] = {
      {"niral://localhost/index.html", true},
      {"niral://localhost/?compact#arriba", true},
      {"niral://localhost", true},
      {"niral://LOCALHOST/", false},
      {"niral://LocalHost/index.html", false},
      {"about:srcdoc", false},
      {"about:blank", false},
      {"data:text/html,hola", false},
      {"blob:niral://localhost/1234", false},
      {"https://example.com/", false},
  };
  for (const auto& [address, shown] : cases) {
    EXPECT_EQ(top_level_may_show(address, kInitial), shown) << address;
  }
  // A window the shell itself opened elsewhere may stay there.
  EXPECT_TRUE(top_level_may_show("about:blank", "about:blank"));
  EXPECT_EQ(decide_navigation({"about:blank"}, "about:blank"), NavigationVerdict::kLoad);
}

}  // namespace
}  // namespace niral::platform
