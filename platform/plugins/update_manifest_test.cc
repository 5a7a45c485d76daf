#include "platform/plugins/update_manifest.h"

#include <gtest/gtest.h>

namespace niral::plugins {
namespace {

const char* kManifest = R"({
  "version": "0.3.0",
  "notes": "Ascensor más rápido",
  "pub_date": "2025-06-01T12:00:00Z",
  "platforms": {
    "linux-x86_64": {"url": "https://updates.example/niral-0.3.0.tar.gz", "signature": "c2ln"},
    "linux-aarch64": {"url": "https://updates.example/niral-0.3.0-arm.tar.gz", "signature": "YXJt"}
  }
})";

TEST(UpdateManifest, ReadsTheEntryOfThisPlatform) {
  const auto manifest = parse_update_manifest(kManifest, "linux-aarch64");
  ASSERT_TRUE(manifest) << manifest.error().message;
  EXPECT_EQ(manifest->version_text, "0.3.0");
  EXPECT_EQ(manifest->notes, "Ascensor más rápido");
  EXPECT_EQ(manifest->pub_date, "2025-06-01T12:00:00Z");
  EXPECT_EQ(manifest->url, "https://updates.example/niral-0.3.0-arm.tar.gz");
  EXPECT_EQ(manifest->signature, "YXJt");

  const auto pending = pending_update_json(*manifest, "0.2.1", 7);
  EXPECT_EQ(pending["rid"], 7);
  EXPECT_EQ(pending["version"], "0.3.0");
  EXPECT_EQ(pending["currentVersion"], "0.2.1");
  EXPECT_EQ(pending["body"], "Ascensor más rápido");
  EXPECT_EQ(pending["date"], "2025-06-01T12:00:00Z");
  EXPECT_EQ(pending["rawJson"], nlohmann::json::parse(kManifest));
}

TEST(UpdateManifest, NotesAndDateMayBeLeftOut) {
  const auto manifest = parse_update_manifest(
      R"({"version":"v1.0.0","platforms":{"t":{"url":"https://x/y","signature":"s"}}})", "t");
  ASSERT_TRUE(manifest) << manifest.error().message;
  EXPECT_EQ(manifest->notes, "");
  EXPECT_FALSE(manifest->pub_date);
  const auto pending = pending_update_json(*manifest, "0.2.1", 1);
  EXPECT_EQ(pending["body"], "");
  EXPECT_TRUE(pending["date"].is_null());
}

TEST(UpdateManifest, RefusesMalformedManifestsWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"", "not JSON"},
      {"<html>502</html>", "not JSON"},
      {"[]", "not a JSON object"},
      {R"({"platforms":{}})", "\"version\" must be text"},
      {R"({"version":3,"platforms":{}})", "\"version\" must be text"},
      {R"({"version":"0.3","platforms":{}})", "invalid version \"0.3\""},
      {R"({"version":"0.3.0","notes":5,"platforms":{}})", "\"notes\" must be text"},
      {R"({"version":"0.3.0","pub_date":[],"platforms":{}})", "\"pub_date\" must be text"},
      {R"({"version":"0.3.0"})", "\"platforms\" must be an object"},
      {R"({"version":"0.3.0","platforms":{"other":{}}})", "no entry for t"},
      {R"({"version":"0.3.0","platforms":{"t":"https://x"}})", "must be an object"},
      {R"({"version":"0.3.0","platforms":{"t":{"signature":"s"}}})", "\"url\" must be text"},
      {R"({"version":"0.3.0","platforms":{"t":{"url":"http://x/y","signature":"s"}}})",
       "must be https"},
      {R"({"version":"0.3.0","platforms":{"t":{"url":"https://","signature":"s"}}})",
       "must be https"},
      {R"({"version":"0.3.0","platforms":{"t":{"url":"https://x/y"}}})", "\"signature\""},
      {R"({"version":"0.3.0","platforms":{"t":{"url":"https://x/y","signature":""}}})",
       "\"signature\""},
      {R"({"version":"0.3.0","platforms":{"t":{"url":"https://x/y","signature":"s","size":-1}}})",
       "\"size\" must be a whole number"},
      {R"({"version":"0.3.0","platforms":{"t":{"url":"https://x/y","signature":"s","size":"9"}}})",
       "\"size\" must be a whole number"},
  };
  for (const auto& c : cases) {
    const auto manifest = parse_update_manifest(c.text, "t");
    ASSERT_FALSE(manifest) << "accepted " << c.text;
    EXPECT_NE(manifest.error().message.find(c.reason), std::string::npos)
        << c.text << " gave: " << manifest.error().message;
  }
}

TEST(UpdateManifest, AnArtifactLargerThan512MiBIsRefusedBeforeItsDownload) {
  struct Case {
    const char* size;  // the manifest's "size", or nothing
    std::optional<uint64_t> limit;
  };
  const Case cases[] = {
      {nullptr, kUpdateSizeLimit}, {"48123456", 48'123'456},         {"536870912", 536'870'912},
      {"536870913", std::nullopt}, {"99999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    std::string entry = R"("url":"https://x/y","signature":"s")";
    if (c.size != nullptr) entry += std::string(",\"size\":") + c.size;
    const auto manifest =
        parse_update_manifest(R"({"version":"0.3.0","platforms":{"t":{)" + entry + "}}}", "t");
    ASSERT_TRUE(manifest) << manifest.error().message;
    const auto limit = update_download_limit(*manifest);
    ASSERT_EQ(limit.ok(), c.limit.has_value()) << (c.size ? c.size : "no size");
    if (limit) {
      EXPECT_EQ(*limit, *c.limit);
    } else {
      EXPECT_EQ(limit.error().message, std::string("the update is too large: ") + c.size +
                                           " bytes, at most 536870912 are accepted");
    }
  }
}

}  // namespace
}  // namespace niral::plugins
