// The updater's release manifest, fetched from the configured endpoint:
//
//   { "version": "0.3.0", "notes": "…", "pub_date": "2025-06-01T12:00:00Z",
//     "platforms": { "linux-x86_64": { "url": "https://…/niral-0.3.0-linux-x86_64.tar.gz",
//                                      "signature": "<base64 of the minisign .sig file>",
//                                      "size": 48123456 } } }
//
// "notes", "pub_date" and "size" (the artifact's bytes) may be left out;
// every other field is required.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plugins/version.h"
#include "platform/result.h"

namespace niral::plugins {

struct UpdateManifest {
  Version version;
  std::string version_text;  // as the manifest writes it
  std::string notes;         // empty when absent
  std::optional<std::string> pub_date;
  std::string url;               // the artifact for this platform, always https
  std::string signature;         // base64 of the signature file of that artifact
  std::optional<uint64_t> size;  // the artifact's bytes, when the manifest says
  nlohmann::json raw;            // the whole manifest, handed to the page as it came
};

// No update artifact may be larger: a bigger one is refused before its
// download starts, and a download that grows past it is cut off.
inline constexpr uint64_t kUpdateSizeLimit = uint64_t{512} * 1024 * 1024;

// How many bytes the download of `manifest`'s artifact may take, or an error
// when the manifest itself says the artifact is larger than the limit.
platform::Result<uint64_t> update_download_limit(const UpdateManifest& manifest);

// The version an update's signature vouches for. Its trusted comment names
// the program and the version, "niral 0.3.0" (minisign -t "niral 0.3.0"),
// and may go on after a blank; the manifest's own "version" is not signed.
platform::Result<Version> signed_update_version(std::string_view trusted_comment);

// Whether an update whose signature vouches for `signed_version` can be
// installed as `manifest` offers it: the signed version must be the
// manifest's, and the declared size within the limit. The error says why not.
platform::Result<void> check_offer(const UpdateManifest& manifest, const Version& signed_version);

// The manifest's key for this build: "linux-x86_64", "linux-aarch64", …
std::string_view update_target();

platform::Result<UpdateManifest> parse_update_manifest(std::string_view text,
                                                       std::string_view target);

// What the page reads of an offered update (rid is the handle for the later
// download): version, currentVersion, body, date, rawJson.
nlohmann::json pending_update_json(const UpdateManifest& manifest, std::string_view current,
                                   long rid);

}  // namespace niral::plugins
