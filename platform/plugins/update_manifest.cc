/*
 * Parses the update manifest and ties it to the signature. parse_update_manifest checks fields in
 * a fixed order and reads only the platform entry named by the target; update_target fixes that
 * name at compile time from the CPU. Every parse error carries the download failure word.
 * signed_update_version takes the version from the signature's trusted comment, and check_offer
 * requires it to equal the manifest's version before applying update_download_limit.
 * pending_update_json shapes an accepted manifest for the page.
 */
#include "platform/plugins/update_manifest.h"

#include "platform/plugins/update_failure.h"

namespace niral::plugins {
namespace {

platform::Error manifest_error(const std::string& why) {
  return update_error(update_failure::kDownload, "invalid update manifest: " + why);
}

}  // namespace

std::string_view update_target() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
#error "no update target for this architecture"
#endif
}

platform::Result<UpdateManifest> parse_update_manifest(std::string_view text,
                                                       std::string_view target) {
  // With false as the third argument, parse returns a discarded value instead of throwing, so an
  // empty body or an HTML error page becomes "not JSON".
  nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded()) return manifest_error("not JSON");
  if (!json.is_object()) return manifest_error("not a JSON object");

  UpdateManifest manifest;
  const auto version = json.find("version");
  if (version == json.end() || !version->is_string()) {
    return manifest_error("\"version\" must be text");
  }
  manifest.version_text = version->get<std::string>();
  // version_text keeps the manifest's spelling for messages and for the page. The parsed value is
  // what gets compared, so "v1.0.0" is accepted and "0.3" is refused.
  auto parsed = Version::parse(manifest.version_text);
  if (!parsed) return manifest_error(parsed.error().message);
  manifest.version = *parsed;

  // For notes, pub_date and size, null counts as absent; any other type that is not text or a
  // number is refused.
  if (const auto notes = json.find("notes"); notes != json.end() && !notes->is_null()) {
    if (!notes->is_string()) return manifest_error("\"notes\" must be text");
    manifest.notes = notes->get<std::string>();
  }
  if (const auto date = json.find("pub_date"); date != json.end() && !date->is_null()) {
    if (!date->is_string()) return manifest_error("\"pub_date\" must be text");
    manifest.pub_date = date->get<std::string>();
  }

  const auto platforms = json.find("platforms");
  if (platforms == json.end() || !platforms->is_object()) {
    return manifest_error("\"platforms\" must be an object");
  }
  // Only the entry for target is examined, so a malformed entry for another platform has no
  // effect.
  const auto entry = platforms->find(std::string(target));
  if (entry == platforms->end()) {
    return manifest_error("no entry for " + std::string(target));
  }
  if (!entry->is_object())
    return manifest_error("the entry for " + std::string(target) + " must be an object");
  const auto url = entry->find("url");
  if (url == entry->end() || !url->is_string()) return manifest_error("\"url\" must be text");
  manifest.url = url->get<std::string>();
  // The signature protects the artifact itself; https keeps the transfer from
  // being watched or cut short by someone on the network.
  if (!manifest.url.starts_with("https://") || manifest.url.size() == 8) {
    return manifest_error("the download address must be https");
  }
  const auto signature = entry->find("signature");
  if (signature == entry->end() || !signature->is_string() ||
      signature->get<std::string>().empty()) {
    return manifest_error("\"signature\" must be non-empty text");
  }
  manifest.signature = signature->get<std::string>();
  if (const auto size = entry->find("size"); size != entry->end() && !size->is_null()) {
    // nlohmann stores a non-negative JSON integer as unsigned, so 48123456 passes. -1, 1.5 and the
    // string "9" are all refused.
    if (!size->is_number_unsigned())
      return manifest_error("\"size\" must be a whole number of bytes");
    manifest.size = size->get<uint64_t>();
  }
  // raw is moved last, after every field has been read from json.
  manifest.raw = std::move(json);
  return manifest;
}

platform::Result<uint64_t> update_download_limit(const UpdateManifest& manifest) {
  // Without a declared size, the download is still capped at the limit. A declared 536870912 is
  // returned as is; 536870913 is refused as too large.
  if (!manifest.size) return kUpdateSizeLimit;
  if (*manifest.size > kUpdateSizeLimit) {
    return update_error(update_failure::kTooLarge,
                        "the update is too large: " + std::to_string(*manifest.size) +
                            " bytes, at most " + std::to_string(kUpdateSizeLimit) +
                            " are accepted");
  }
  return *manifest.size;
}

platform::Result<Version> signed_update_version(std::string_view trusted_comment) {
  constexpr std::string_view kProgram = "niral ";
  if (!trusted_comment.starts_with(kProgram)) {
    return update_error(update_failure::kSignature,
                        "the update's signed comment names no version of niral: \"" +
                            std::string(trusted_comment) + "\"");
  }
  std::string_view version = trusted_comment.substr(kProgram.size());
  // The version stops at the first blank or tab: "prefix 0.3.0\tfile:x" gives "0.3.0". With
  // neither present, find returns npos and the whole rest is kept. An empty rest then fails in
  // Version::parse.
  version = version.substr(0, version.find_first_of(" \t"));
  auto parsed = Version::parse(version);
  if (!parsed) {
    return update_error(update_failure::kSignature,
                        "the update's signed comment: " + parsed.error().message);
  }
  return parsed;
}

platform::Result<void> check_offer(const UpdateManifest& manifest, const Version& signed_version) {
  // Versions are compared as values, not text, so a manifest "v0.9.0" matches a signed "0.9.0". A
  // prerelease such as 0.9.0-rc.1 is not equal to 0.9.0.
  if (compare(signed_version, manifest.version) != std::strong_ordering::equal) {
    return update_error(update_failure::kSignature,
                        "the update is signed as version " + signed_version.to_string() +
                            ", the manifest offers " + manifest.version_text);
  }
  // The signature check runs first, so an offer that fails both checks reports the signature word.
  if (auto limit = update_download_limit(manifest); !limit) return limit.error();
  return {};
}

nlohmann::json pending_update_json(const UpdateManifest& manifest, std::string_view current,
                                   long rid) {
  // date becomes JSON null when the manifest had none, and body is the empty string when notes
  // were absent.
  return {
      {"rid", rid},
      {"version", manifest.version_text},
      {"currentVersion", std::string(current)},
      {"body", manifest.notes},
      {"date", manifest.pub_date ? nlohmann::json(*manifest.pub_date) : nlohmann::json(nullptr)},
      {"rawJson", manifest.raw},
  };
}

}  // namespace niral::plugins
