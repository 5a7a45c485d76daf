/*
 * Pins down the lookup against an in-memory store. The tests cover which key and content type each
 * request resolves to, the fixed candidate order, the missing fallback when the store has no
 * document, the decoder's handling of escapes and bad UTF-8, and extension matching.
 */
#include "platform/asset_lookup.h"

#include <gtest/gtest.h>

#include <map>

namespace niral::platform {
namespace {

// A store of plain (uncompressed) files; the lookup only sees AssetStore.
class FakeStore final : public AssetStore {
 public:
  explicit FakeStore(std::map<std::string, std::string, std::less<>> files)
      : files_(std::move(files)) {}
  void setup() override {}
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override {
    const auto found = files_.find(key);
    if (found == files_.end()) return std::nullopt;
    return std::vector<std::uint8_t>(found->second.begin(), found->second.end());
  }
  // The span points into the map's own string, so repeated calls for one key return the same
  // address while the store lives. The lookup test compares those addresses.
  std::optional<std::span<const std::uint8_t>> view(std::string_view key) const override {
    const auto found = files_.find(key);
    if (found == files_.end()) return std::nullopt;
    return std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(found->second.data()), found->second.size());
  }
  void for_each(const std::function<void(std::string_view, const std::vector<std::uint8_t>&)>&
                    visit) const override {
    // Copies each text into a temporary byte vector on every call.
    for (const auto& [key, text] : files_) visit(key, {text.begin(), text.end()});
  }
  // No script hashes: the lookup never asks for them.
  std::span<const CspHash> script_hashes() const override { return {}; }

 private:
  std::map<std::string, std::string, std::less<>> files_;
};

// A function-local static is built once, so every call returns the same store and its byte
// addresses stay comparable across calls.
const FakeStore& page_store() {
  static const FakeStore store({{"/index.html", "document"},
                                {"/assets/index-abc.js", "script"},
                                {"/assets/index-abc.css", "style"},
                                {"/niral.svg", "icon"},
                                {"/about.html", "about"},
                                {"/docs/index.html", "docs"},
                                {"/assets/caf\xC3\xA9.png", "cafe"}});
  return store;
}

TEST(AssetLookup, RequestsFindTheirFileOrFallBackToTheDocument) {
  struct Case {
    std::string_view request;
    std::string_view key;
    std::string_view content_type;
  };
  // Traced through the candidates: "/about" misses "/about" and then hits "/about.html". "/docs"
  // hits "/docs/index.html" on its third try. "/foo/bar.png" misses its three own keys and falls
  // to "/index.html". "/%2e%2e/etc/passwd" decodes to "/../etc/passwd", which no key matches, so
  // it also gets the document, as does "/%FF%FE" once its bytes turn into replacement characters.
  const Case cases[] = {
      {"", "/index.html", "text/html"},
      {"/", "/index.html", "text/html"},
      {"index.html", "/index.html", "text/html"},
      {"/index", "/index.html", "text/html"},
      {"/?compact", "/index.html", "text/html"},
      {"/?compact#top", "/index.html", "text/html"},
      {"/assets/index-abc.js", "/assets/index-abc.js", "text/javascript"},
      {"/assets/index-abc.js?v=2", "/assets/index-abc.js", "text/javascript"},
      {"/assets/index%2Dabc.js", "/assets/index-abc.js", "text/javascript"},
      {"/assets/index-abc.css", "/assets/index-abc.css", "text/css"},
      {"/niral.svg", "/niral.svg", "image/svg+xml"},
      {"/assets/caf%C3%A9.png", "/assets/caf\xC3\xA9.png", "image/png"},
      {"/about", "/about.html", "text/html"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/docs/", "/docs/index.html", "text/html"},
      {"/foo/bar.png", "/index.html", "text/html"},
      {"/deep/link/", "/index.html", "text/html"},
      {"//", "/index.html", "text/html"},
      {"/../../etc/passwd", "/index.html", "text/html"},
      {"/%2e%2e/etc/passwd", "/index.html", "text/html"},
      {"/%2e%2e%2f%2e%2e%2fetc%2fpasswd", "/index.html", "text/html"},
      {"/%FF%FE", "/index.html", "text/html"},
  };
  for (const auto& c : cases) {
    const auto served = find_asset_for_request(page_store(), c.request);
    // ASSERT stops at the first miss, because the checks below dereference the result.
    ASSERT_TRUE(served.has_value()) << "request \"" << c.request << "\" found nothing";
    EXPECT_EQ(served->key, c.key) << "request \"" << c.request << "\"";
    EXPECT_EQ(served->content_type, c.content_type) << "request \"" << c.request << "\"";
    // The store's own bytes, not a copy of them.
    EXPECT_EQ(served->bytes.data(), page_store().view(c.key)->data())
        << "request \"" << c.request << "\"";
  }
}

TEST(AssetLookup, CandidatesFollowTheFixedOrder) {
  // The trailing slash is dropped before the three derived keys are built, and the document key
  // comes last.
  EXPECT_EQ(asset_candidates_for_request("/a/b/"),
            (std::vector<std::string>{"/a/b", "/a/b.html", "/a/b/index.html", "/index.html"}));
  // "/" first becomes "index.html", so the derived keys double up and "/index.html" appears both
  // first and last; the list is not deduplicated.
  EXPECT_EQ(asset_candidates_for_request("/"),
            (std::vector<std::string>{"/index.html", "/index.html.html", "/index.html/index.html",
                                      "/index.html"}));
}

TEST(AssetLookup, StoreWithoutDocumentFailsUnknownRequests) {
  // Without "/index.html" there is no fallback, so a request whose candidates all miss yields
  // nothing.
  const FakeStore store(
      std::map<std::string, std::string, std::less<>>{{"/assets/app.js", "script"}});
  EXPECT_FALSE(find_asset_for_request(store, "/missing").has_value());
  EXPECT_FALSE(find_asset_for_request(store, "/").has_value());
  EXPECT_TRUE(find_asset_for_request(store, "/assets/app.js").has_value());
}

TEST(PercentDecode, DecodesEscapesAndReplacesInvalidUtf8) {
  // "%zz", "%4" and "100%" keep their '%'. Hex digits decode in either case. Bytes that are not
  // valid UTF-8 after decoding become U+FFFD, as many times as each expectation shows. "%00"
  // decodes to a real NUL, which is why the expected view is given an explicit length.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain", "plain"},
      {"%41%42c", "ABc"},
      {"%2e%2E", ".."},
      {"%zz", "%zz"},
      {"%4", "%4"},
      {"100%", "100%"},
      {"%C3%A9", "\xC3\xA9"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
      {"%FF", "\xEF\xBF\xBD"},
      {"a%C3", "a\xEF\xBF\xBD"},
      {"%E2%82x", "\xEF\xBF\xBDx"},
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"%00", std::string_view("\0", 1)},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(percent_decode_lossy(input), expected) << "input \"" << input << "\"";
  }
}

TEST(ContentType, FollowsTheExtension) {
  // "/logo.PNG" checks that the extension is lowered. "/folder.d/file" shows that a dot in a
  // folder name does not count.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-x.js", "text/javascript"},
      {"/assets/index-x.css", "text/css"},
      {"/niral.svg", "image/svg+xml"},
      {"/logo.PNG", "image/png"},
      {"/data.json", "application/json"},
      {"/no-extension", "application/octet-stream"},
      {"/folder.d/file", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(content_type_for(key), type) << key;
}

}  // namespace
}  // namespace niral::platform
