/*
 * Checks the built context against a golden JSON file, plus the parts that summary leaves out. The
 * describe overloads flatten windows, permission tables and the whole context into nlohmann::json,
 * giving permissions only as counts and the icon only as its size. MatchesTheGoldenDescription
 * compares that summary with the testdata file. Other tests decode the updater key with libsodium,
 * sample icon pixels at known offsets and confirm the asset store is handed over unchanged.
 */
#include "config/application_context.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace niral::config {
namespace {

using nlohmann::json;

json describe(const platform::WindowConfig& w) {
  // Unset sizes and positions become null rather than being left out, so a value going from unset
  // to set shows up as a difference.
  auto optional = [](const std::optional<int>& v) { return v ? json(*v) : json(nullptr); };
  return {{"label", w.label},
          {"url", w.url},
          {"create", w.create},
          {"title", w.title},
          {"size", {w.width, w.height}},
          {"minSize", {optional(w.min_width), optional(w.min_height)}},
          {"maxSize", {optional(w.max_width), optional(w.max_height)}},
          {"position", {optional(w.x), optional(w.y)}},
          {"center", w.center},
          {"resizable", w.resizable},
          {"maximizable", w.maximizable},
          {"minimizable", w.minimizable},
          {"closable", w.closable},
          {"focus", w.focus},
          {"visible", w.visible},
          {"decorations", w.decorations},
          {"fullscreen", w.fullscreen},
          {"maximized", w.maximized},
          {"alwaysOnTop", w.always_on_top},
          {"skipTaskbar", w.skip_taskbar},
          {"incognito", w.incognito},
          {"zoomHotkeysEnabled", w.zoom_hotkeys_enabled},
          {"dragDropEnabled", w.drag_drop_enabled},
          {"javascriptEnabled", w.javascript_enabled}};
}

json describe(const platform::PermissionTable& table) {
  // Counts only. For two commands with 1 and 2 grants, where each grant names 3 windows, this
  // gives commands 2, grants 3, windowPatterns 9.
  std::size_t grants = 0, patterns = 0;
  for (const auto& [name, list] : table.allowed) {
    grants += list.size();
    for (const auto& grant : list) patterns += grant.windows.size();
  }
  return {{"commands", table.allowed.size()},
          {"grants", grants},
          {"windowPatterns", patterns},
          {"denied", table.denied.size()}};
}

// Everything the context holds, except the bulky parts (pixels, page
// bytes), which get tests of their own.
json describe(const platform::ApplicationContext& context) {
  const auto& c = context.config;
  const auto& p = context.package_info;
  json windows = json::array();
  for (const auto& window : c.windows) windows.push_back(describe(window));
  json icon = nullptr;
  if (context.default_window_icon) {
    icon = {context.default_window_icon->width, context.default_window_icon->height};
  }
  return {
      {"productName", c.product_name},
      {"version", c.version},
      {"identifier", c.identifier},
      {"windows", windows},
      {"build", {{"devUrl", c.build.dev_url}, {"frontendDist", c.build.frontend_dist}}},
      {"bundleIcons", c.bundle_icons},
      {"csp", c.content_security_policy ? json(*c.content_security_policy) : json(nullptr)},
      {"plugins", c.plugins},
      {"package",
       {{"name", p.name},
        {"version",
         {p.version.major, p.version.minor, p.version.patch, p.version.pre_release,
          p.version.build_metadata}},
        {"authors", p.authors},
        {"description", p.description},
        {"packageName", p.package_name}}},
      {"defaultWindowIcon", icon},
      {"assetStore", context.assets ? "boxed" : "missing"},
      {"permissions", describe(context.permissions)},
  };
}

TEST(ApplicationContext, MatchesTheGoldenDescription) {
  const auto context = build_application_context(EmbeddedAssets::from_build());
  const auto actual = describe(context);
  const std::string golden_path = NIRAL_CONFIG_TESTDATA "/application_context.json";
  // With the variable set, the file is rewritten from actual before it is read back, so the
  // comparison then passes by construction. The temporary ofstream is closed at the end of its
  // statement, before the ifstream opens the file.
  if (std::getenv("NIRAL_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden_path) << actual.dump(2) << '\n';
  }
  std::ifstream in(golden_path);
  ASSERT_TRUE(in) << "missing " << golden_path;
  const json expected = json::parse(in);
  // json::diff gives the JSON Patch that turns the golden value into the built one.
  EXPECT_EQ(actual, expected) << "differences (golden → built):\n"
                              << json::diff(expected, actual).dump(2);
}

TEST(ApplicationContext, UpdaterKeyIsABase64MinisignPublicKeyFile) {
  // sodium_init returns 1 when libsodium is already initialised, so any value of zero or more is
  // accepted.
  ASSERT_GE(sodium_init(), 0);
  const auto context = build_application_context(EmbeddedAssets::from_build());
  const auto& updater = context.config.plugins.at("updater");
  const std::string endpoint = updater.at("endpoints").at(0);
  EXPECT_TRUE(endpoint.starts_with("https://")) << endpoint;
  EXPECT_TRUE(endpoint.ends_with("/niral/updates/latest.json")) << endpoint;

  const std::string pubkey = updater.at("pubkey");
  // The public-key file is 39 header characters, 16 hex digits, a newline, 56 base64 characters
  // and a newline: 113 bytes. Base64 of 113 bytes is ceil(113 / 3) * 4 = 152 characters.
  ASSERT_EQ(pubkey.size(), 152u);
  // Sized to the encoded length, which is more than the decoded bytes need; length receives the
  // real size, and resize trims to it.
  std::string file(pubkey.size(), '\0');
  std::size_t length = 0;
  ASSERT_EQ(
      sodium_base642bin(reinterpret_cast<unsigned char*>(file.data()), file.size(), pubkey.data(),
                        pubkey.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
      0);
  file.resize(length);
  const auto newline = file.find('\n');
  ASSERT_NE(newline, std::string::npos);
  EXPECT_TRUE(file.starts_with("untrusted comment: minisign public key ")) << file;
  // Skips the header line and drops the final newline: it starts after the first '\n' and its
  // length leaves out the last byte.
  const std::string key_line = file.substr(newline + 1, file.size() - newline - 2);
  EXPECT_EQ(file.back(), '\n');
  unsigned char key[64];
  std::size_t key_length = 0;
  ASSERT_EQ(sodium_base642bin(key, sizeof key, key_line.data(), key_line.size(), nullptr,
                              &key_length, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  // A two-byte algorithm tag, an eight-byte key id and the 32-byte Ed25519 public key make 42
  // bytes, which fits in the 64-byte buffer.
  EXPECT_EQ(key_length, 2u + 8u + crypto_sign_PUBLICKEYBYTES);
  EXPECT_EQ(key[0], 'E');
  EXPECT_EQ(key[1], 'd');
}

TEST(ApplicationContext, DefaultWindowIconIsDecodedToRgba) {
  const auto icon = load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 32);
  EXPECT_EQ(icon->height, 32);
  ASSERT_EQ(icon->rgba.size(), 32u * 32u * 4u);
  // The corners are transparent, the middle of the building is opaque.
  EXPECT_EQ(icon->rgba[3], 0);
  EXPECT_EQ(icon->rgba[(16 * 32 + 16) * 4 + 3], 255);
  // Each of these sizes must have its own entry in the generated icon table, since lookup matches
  // sizes exactly.
  for (const int size : {16, 24, 48, 64, 256}) {
    const auto other = load_default_window_icon(size);
    ASSERT_TRUE(other.has_value()) << size;
    EXPECT_EQ(other->width, size);
  }
  EXPECT_FALSE(load_default_window_icon(33).has_value());
}

TEST(ApplicationContext, BoxesTheAssetStoreItWasGiven) {
  auto assets = EmbeddedAssets::from_build();
  // Read before the move, because assets is empty of its tables afterwards.
  const auto document = assets.get("/index.html");
  const auto context = build_application_context(std::move(assets));
  ASSERT_NE(context.assets, nullptr);
  // Compares the two optional byte vectors by content.
  EXPECT_EQ(context.assets->get("/index.html"), document);
  EXPECT_EQ(context.assets->script_hashes().size(), 1u);
}

}  // namespace
}  // namespace niral::config
