/*
 * Table-driven tests of page_address and is_local_page; each failed expectation prints the input
 * that produced it.
 */
#include "platform/page_address.h"

#include <gtest/gtest.h>

namespace niral::platform {
namespace {

TEST(PageAddress, StorePagesLiveUnderTheAssetOrigin) {
  // Relative and rooted paths land under the origin with exactly one slash between them; addresses
  // with their own scheme, including data:, come back unchanged.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"index.html", "niral://localhost/index.html"},
      {"/?compact", "niral://localhost/?compact"},
      {"/", "niral://localhost/"},
      {"assets/x.js", "niral://localhost/assets/x.js"},
      {"https://example.com/", "https://example.com/"},
      {"about:blank", "about:blank"},
      {"data:text/html,hi", "data:text/html,hi"},
  };
  for (const auto& [url, address] : cases) EXPECT_EQ(page_address(url), address) << url;
}

TEST(PageAddress, OnlyTheAssetOriginAsTheApplicationSpellsItIsLocal) {
  // Only the exact lowercase origin followed by a path, query, fragment or nothing is local; case
  // variants, longer hosts, ports, user info and other schemes are not.
  const std::pair<std::string_view, bool> cases[] = {
      {"niral://localhost/index.html", true},
      {"niral://localhost/?compact", true},
      {"niral://localhost#arriba", true},
      {"niral://localhost", true},
      // Another spelling of the host is another origin to the engine.
      {"niral://LOCALHOST/", false},
      {"niral://LocalHost/index.html", false},
      {"NIRAL://LOCALHOST/index.html", false},
      {"niral://localhost.evil.com/", false},
      {"niral://localhostx/", false},
      {"niral://localhost:80/", false},
      {"niral://user@localhost/", false},
      {"niral://other/index.html", false},
      {"http://localhost/", false},
      {"https://niral://localhost/", false},
      {"about:blank", false},
      {"", false},
  };
  // A table of pairs keeps each case's input and expectation together in the failure message.
  for (const auto& [address, local] : cases) EXPECT_EQ(is_local_page(address), local) << address;
}

}  // namespace
}  // namespace niral::platform
