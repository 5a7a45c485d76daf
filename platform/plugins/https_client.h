// HTTPS requests for the updater: certificates verified against the system's
// authorities, https only (redirects included), stalls time out. Failures
// carry the updater's codes (update_failure.h): too large, download, or
// internal when the library cannot start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/result.h"

namespace niral::plugins {

struct HttpsOptions {
  std::string user_agent;
  // Trust these authorities instead of the system's (test builds only).
  std::optional<std::string> ca_bundle;
};

// The body of `url` as text, refused when larger than `max_bytes`.
platform::Result<std::string> fetch_text(const std::string& url, const HttpsOptions& options,
                                         size_t max_bytes);

struct DownloadProgress {
  // Once, before the first piece (or at the end of an empty body), with the
  // announced length when the server gave one.
  std::function<void(std::optional<uint64_t> content_length)> started;
  // For each piece written to the file.
  std::function<void(size_t chunk_length)> chunk;
};

// Writes the body of `url` to `destination` (created or truncated). A body
// announced or grown larger than `max_bytes` is refused, and nothing more of
// it is written.
platform::Result<void> download_file(const std::string& url, const HttpsOptions& options,
                                     const std::filesystem::path& destination,
                                     const DownloadProgress& progress,
                                     uint64_t max_bytes = UINT64_MAX);

}  // namespace niral::plugins
