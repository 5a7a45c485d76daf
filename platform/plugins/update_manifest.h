// The updater's release manifest, fetched from the configured endpoint:
//
//   { "version": "0.3.0", "notes": "…", "pub_date": "2025-06-01T12:00:00Z",
//     "platforms": { "linux-x86_64": { "url": "https://…/niral-0.3.0-linux-x86_64.tar.gz",
//                                      "signature": "<base64 of the minisign .sig file>" } } }
//
// "notes" and "pub_date" may be left out; every other field is required.
#pragma once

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
  std::string url;        // the artifact for this platform, always https
  std::string signature;  // base64 of the signature file of that artifact
  nlohmann::json raw;     // the whole manifest, handed to the page as it came
};

// The manifest's key for this build: "linux-x86_64", "linux-aarch64", …
std::string_view update_target();

platform::Result<UpdateManifest> parse_update_manifest(std::string_view text,
                                                       std::string_view target);

// What the page reads of an offered update (rid is the handle for the later
// download): version, currentVersion, body, date, rawJson.
nlohmann::json pending_update_json(const UpdateManifest& manifest, std::string_view current,
                                   long rid);

}  // namespace niral::plugins
