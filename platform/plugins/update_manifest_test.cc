/*
 * Exercises the manifest functions on inline JSON. Cases cover a two-platform manifest read for
 * one target and turned into the page's offer, and optional fields left out. Others are a table of
 * malformed manifests with the reason each must give, and the size limit at and just past 512 MiB.
 * The last cover reading versions from signed comments and whether an offer passes check_offer.
 * Most tables build a manifest whose only platform key is "t" and pass "t" as the target.
 */
#include "platform/plugins/update_manifest.h"

#include <gtest/gtest.h>

#include "platform/plugins/update_failure.h"

namespace niral::plugins {
namespace {

// Two platform entries test the choice of target. Reading "linux-aarch64" must return the second
// url and signature, not the first.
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

  // rid 7 and the current version "0.2.1" pass through unchanged. rawJson must equal the freshly
  // parsed text, which shows the whole manifest is handed on.
  const auto pending = pending_update_json(*manifest, "0.2.1", 7);
  EXPECT_EQ(pending["rid"], 7);
  EXPECT_EQ(pending["version"], "0.3.0");
  EXPECT_EQ(pending["currentVersion"], "0.2.1");
  EXPECT_EQ(pending["body"], "Ascensor más rápido");
  EXPECT_EQ(pending["date"], "2025-06-01T12:00:00Z");
  EXPECT_EQ(pending["rawJson"], nlohmann::json::parse(kManifest));
}

TEST(UpdateManifest, NotesAndDateMayBeLeftOut) {
  // The "v" in "v1.0.0" is accepted by Version::parse. The absent notes give an empty body, and
  // the absent date gives JSON null.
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
  // Each case breaks one rule while the fields checked before it are valid, so the reason shows
  // which check fires. For example, {"platforms":{}} stops at version before platforms is looked
  // at. Likewise {"version":"0.3.0"} fails on platforms, because notes and pub_date are optional.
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
    // What the update server sent is not usable: the download went wrong.
    EXPECT_EQ(manifest.error().code, update_failure::kDownload) << c.text;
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
    // The size is spliced in without quotes, so it reaches the parser as a JSON number.
    if (c.size != nullptr) entry += std::string(",\"size\":") + c.size;
    const auto manifest =
        parse_update_manifest(R"({"version":"0.3.0","platforms":{"t":{)" + entry + "}}}", "t");
    ASSERT_TRUE(manifest) << manifest.error().message;
    const auto limit = update_download_limit(*manifest);
    ASSERT_EQ(limit.ok(), c.limit.has_value()) << (c.size ? c.size : "no size");
    if (limit) {
      EXPECT_EQ(*limit, *c.limit);
    } else {
      // The message spells out both the declared size and the limit in bytes, and must match
      // exactly.
      EXPECT_EQ(limit.error().message, std::string("the update is too large: ") + c.size +
                                           " bytes, at most 536870912 are accepted");
      EXPECT_EQ(limit.error().code, update_failure::kTooLarge);
    }
  }
}

TEST(UpdateManifest, TheSignedCommentNamesTheVersion) {
  struct Case {
    const char* comment;
    const char* version;  // nothing: refused
  };
  // A leading "v" is dropped by parsing, and text after a blank or tab is ignored. Comments are
  // refused without the exact lowercase prefix and its blank, as with a bare name, a name with
  // only a blank after it, or a two-part version. So is a comment made only of timestamp and file
  // fields.
  const Case cases[] = {
      {"niral 0.3.0", "0.3.0"},
      {"niral v1.2.3-beta.1", "1.2.3-beta.1"},
      {"niral 0.3.0\tfile:niral-0.3.0-linux-x86_64.tar.gz", "0.3.0"},
      {"niral 0.3.0 publicada", "0.3.0"},
      {"timestamp:1767225600\tfile:update.tar.gz", nullptr},
      {"otro 0.3.0", nullptr},
      {"niral", nullptr},
      {"niral ", nullptr},
      {"niral 0.3", nullptr},
      {"NIRAL 0.3.0", nullptr},
  };
  for (const auto& c : cases) {
    const auto version = signed_update_version(c.comment);
    ASSERT_EQ(version.ok(), c.version != nullptr) << c.comment;
    if (version) {
      EXPECT_EQ(version->to_string(), c.version) << c.comment;
    } else {
      EXPECT_EQ(version.error().code, update_failure::kSignature) << c.comment;
    }
  }
}

TEST(UpdateManifest, AnOfferIsInstallableOnlyAsTheVersionItsSignatureNames) {
  struct Case {
    const char* manifest_version;
    const char* signed_version;
    const char* size;   // the manifest's "size", or nothing
    const char* error;  // nothing: installable
    std::string_view code = {};
  };
  // The second case shows a "v" manifest version matching a plain signed one. In the last case the
  // versions match, so the size rule is the one that fires, with its own word.
  const Case cases[] = {
      {"0.9.0", "0.9.0", nullptr, nullptr},
      {"v0.9.0", "0.9.0", "48123456", nullptr},
      {"0.9.0", "0.1.0", nullptr,
       "the update is signed as version 0.1.0, the manifest offers 0.9.0",
       update_failure::kSignature},
      {"0.9.0", "0.8.0", nullptr,
       "the update is signed as version 0.8.0, the manifest offers 0.9.0",
       update_failure::kSignature},
      {"0.9.0", "0.9.0-rc.1", nullptr,
       "the update is signed as version 0.9.0-rc.1, the manifest offers 0.9.0",
       update_failure::kSignature},
      {"0.9.0", "0.9.0", "536870913",
       "the update is too large: 536870913 bytes, at most 536870912 are accepted",
       update_failure::kTooLarge},
  };
  for (const auto& c : cases) {
    std::string entry = R"("url":"https://x/y","signature":"s")";
    if (c.size != nullptr) entry += std::string(",\"size\":") + c.size;
    const auto manifest =
        parse_update_manifest(std::string(R"({"version":")") + c.manifest_version +
                                  R"(","platforms":{"t":{)" + entry + "}}}",
                              "t");
    ASSERT_TRUE(manifest) << manifest.error().message;
    // Every signed_version in the table is a valid version, so the parse result is dereferenced
    // directly.
    const auto offer = check_offer(*manifest, *Version::parse(c.signed_version));
    // Failures must give the exact message and the word the page turns into a sentence.
    ASSERT_EQ(offer.ok(), c.error == nullptr) << c.manifest_version << " / " << c.signed_version;
    if (!offer) {
      EXPECT_EQ(offer.error().message, c.error);
      EXPECT_EQ(offer.error().code, c.code) << c.error;
    }
  }
}

}  // namespace
}  // namespace niral::plugins
