// These tests compare the compiled-in store with the page build on disk, so
// a stale or wrong embed fails here rather than in front of a user.
#include "config/embedded_assets.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "platform/asset_lookup.h"

namespace niral::config {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file gives an empty vector.
  return {std::istreambuf_iterator<char>(in), {}};
}

std::map<std::string, fs::path> dist_files() {
  std::map<std::string, fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(NIRAL_DIST_DIR)) {
    if (entry.is_regular_file()) {
      // For example, dist/assets/app.js becomes "/assets/app.js", the same form as the store's
      // keys.
      files["/" + fs::relative(entry.path(), NIRAL_DIST_DIR).generic_string()] = entry.path();
    }
  }
  return files;
}

// The 32-byte digest encodes to 44 base64 characters. With "'sha256-" and the closing quote that
// makes 53, the length the hash test expects.
std::string csp_sha256(const std::vector<std::uint8_t>& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  // ENCODED_LEN counts the terminating NUL, so the buffer is 45 bytes and the std::string stops at
  // the NUL.
  char base64[sodium_base64_ENCODED_LEN(sizeof digest, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

std::string script_key(const EmbeddedAssets& assets) {
  for (const auto& [key, compressed] : assets.compressed()) {
    // The first ".js" key in map order; an empty string when there is none.
    if (key.ends_with(".js")) return key;
  }
  return {};
}

TEST(EmbeddedAssets, HoldsExactlyTheFilesOfTheBuiltPage) {
  const auto assets = EmbeddedAssets::from_build();
  std::set<std::string> embedded;
  for (const auto& [key, compressed] : assets.compressed()) embedded.insert(key);
  std::set<std::string> built;
  for (const auto& [key, path] : dist_files()) built.insert(key);
  EXPECT_EQ(embedded, built) << "the embedded page differs from dist/: rebuild the shell";
}

TEST(EmbeddedAssets, EveryEntryDecompressesToItsFileBeforeAndAfterSetUp) {
  auto assets = EmbeddedAssets::from_build();
  // The same checks run twice on one store: first in on-demand mode, then after setup.
  for (const bool set_up : {false, true}) {
    if (set_up) assets.setup();
    for (const auto& [key, path] : dist_files()) {
      const auto bytes = assets.get(key);
      ASSERT_TRUE(bytes.has_value()) << key << " is missing or does not decompress";
      EXPECT_EQ(*bytes, read_bytes(path)) << key << " differs from " << path;
      // Served as the store keeps it: every request sees the same bytes, no copy.
      const auto viewed = assets.view(key);
      ASSERT_TRUE(viewed.has_value()) << key;
      EXPECT_TRUE(std::equal(viewed->begin(), viewed->end(), bytes->begin(), bytes->end())) << key;
      // Equal data pointers show that repeated views return the kept bytes rather than a fresh
      // copy.
      EXPECT_EQ(assets.view(key)->data(), viewed->data()) << key;
    }
    std::size_t visited = 0;
    assets.for_each([&](std::string_view key, const std::vector<std::uint8_t>& bytes) {
      ++visited;
      EXPECT_EQ(bytes, assets.get(key).value()) << key;
    });
    EXPECT_EQ(visited, assets.compressed().size());
    EXPECT_FALSE(assets.get("/missing.js").has_value());
  }
}

TEST(EmbeddedAssets, AnEntryThatIsNotBrotliGivesNothingBeforeOrAfterSetUp) {
  // Four 0xff bytes are not a valid brotli stream, so both modes must report the file as missing.
  static constexpr std::uint8_t kNotBrotli[] = {0xff, 0xff, 0xff, 0xff};
  EmbeddedAssets assets({{"/index.html", kNotBrotli}}, {}, {});
  EXPECT_FALSE(assets.get("/index.html").has_value());
  assets.setup();
  EXPECT_FALSE(assets.get("/index.html").has_value());
  std::size_t visited = 0;
  assets.for_each([&](std::string_view, const std::vector<std::uint8_t>&) { ++visited; });
  // for_each skips a file that does not decompress.
  EXPECT_EQ(visited, 0u);
}

TEST(EmbeddedAssets, PageIsOneDocumentScriptStylesheetAndIcon) {
  std::vector<std::string> documents, scripts, stylesheets, icons, others;
  for (const auto& [key, path] : dist_files()) {
    // A key counts as in assets only if it is a direct child of /assets/. Searching for '/' from
    // index 8 rejects "/assets/a/b.js", which falls into others.
    const bool in_assets = key.starts_with("/assets/") && key.find('/', 8) == std::string::npos;
    const bool at_root = key.find('/', 1) == std::string::npos;
    if (key == "/index.html") {
      documents.push_back(key);
    } else if (in_assets && key.ends_with(".js")) {
      scripts.push_back(key);
    } else if (in_assets && key.ends_with(".css")) {
      stylesheets.push_back(key);
    } else if (at_root && key.ends_with(".svg")) {
      icons.push_back(key);
    } else {
      others.push_back(key);
    }
  }
  EXPECT_EQ(documents.size(), 1u);
  EXPECT_EQ(scripts.size(), 1u);
  EXPECT_EQ(stylesheets.size(), 1u);
  EXPECT_EQ(icons.size(), 1u);
  // The gtest message is built only when the check fails, so front() is never called on an empty
  // vector.
  EXPECT_TRUE(others.empty()) << "unexpected file in dist/: " << others.front();
}

TEST(EmbeddedAssets, ScriptHashIsTheSha256OfTheEmbeddedScript) {
  ASSERT_GE(sodium_init(), 0);
  const auto assets = EmbeddedAssets::from_build();
  const auto key = script_key(assets);
  ASSERT_FALSE(key.empty()) << "no script embedded";
  ASSERT_EQ(assets.script_hashes().size(), 1u);
  const auto& hash = assets.script_hashes().front();
  EXPECT_EQ(hash.kind, "script");
  EXPECT_EQ(hash.value.size(), 53u);
  EXPECT_TRUE(hash.value.starts_with("'sha256-") && hash.value.ends_with("'")) << hash.value;
  // The hash recomputed from the decompressed script must match the one generated at build time.
  EXPECT_EQ(hash.value, csp_sha256(assets.get(key).value()));
  EXPECT_TRUE(assets.per_page_hashes().empty());
}

TEST(EmbeddedAssets, EveryReferenceOfTheDocumentNamesAKey) {
  const auto assets = EmbeddedAssets::from_build();
  const auto bytes = assets.get("/index.html").value();
  const std::string document(bytes.begin(), bytes.end());
  // Matches only double-quoted src and href values; single-quoted or unquoted references are not
  // counted.
  const std::regex reference(R"re((?:src|href)\s*=\s*"([^"]*)")re");
  int references = 0;
  for (std::sregex_iterator it(document.begin(), document.end(), reference), end; it != end; ++it) {
    const std::string target = (*it)[1];
    ++references;
    EXPECT_TRUE(target.starts_with("/")) << target << " is not an absolute path";
    EXPECT_TRUE(assets.compressed().contains(target)) << target << " names no embedded file";
  }
  EXPECT_GE(references, 3) << "the document should load its script, stylesheet and icon";
  EXPECT_NE(document.find("<html lang=\"es\">"), std::string::npos);
  EXPECT_NE(document.find("<div id=\"root\"></div>"), std::string::npos);
}

TEST(EmbeddedAssets, ServesThePageThroughTheRequestLookup) {
  const auto assets = EmbeddedAssets::from_build();
  // A root path carrying a query string is expected to resolve to the document key /index.html.
  const auto document = platform::find_asset_for_request(assets, "/?compact");
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->key, "/index.html");
  const auto script = platform::find_asset_for_request(assets, script_key(assets));
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(script->content_type, "text/javascript");
  // get does no path mapping: a key outside the table gives nothing.
  EXPECT_FALSE(assets.get("/etc/passwd").has_value());
}

TEST(BrotliDecompress, RejectsDamagedData) {
  const auto assets = EmbeddedAssets::from_build();
  const auto compressed = assets.compressed().at("/index.html");
  ASSERT_TRUE(brotli_decompress(compressed).has_value());
  // Half the stream ends while the decoder still needs input, which falls through to nothing.
  EXPECT_FALSE(brotli_decompress(compressed.first(compressed.size() / 2)).has_value());
  const std::vector<std::uint8_t> garbage{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x12};
  EXPECT_FALSE(brotli_decompress(garbage).has_value());
  std::vector<std::uint8_t> trailing(compressed.begin(), compressed.end());
  // One byte after a complete stream leaves input unconsumed, so success is refused.
  trailing.push_back(0x42);
  EXPECT_FALSE(brotli_decompress(trailing).has_value());
}

}  // namespace
}  // namespace niral::config
