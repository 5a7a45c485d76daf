// Why the updater could not check for, download or install an update. Every
// failure carries one of these words from where it arises, across the bridge
// to the page, which says each in a sentence of its own
// (web/desktop/updates.ts holds the same list); the English message is for
// the log.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace niral::plugins {

namespace update_failure {

// The signature does not vouch for the update: altered, made with another
// key, naming another version, or unreadable.
inline constexpr std::string_view kSignature = "signature";
// Larger than an update may be, as the manifest says or as it arrives.
inline constexpr std::string_view kTooLarge = "too-large";
// The offer the page holds is gone: tried already, or replaced by newer ones.
inline constexpr std::string_view kNoLongerOffered = "no-longer-offered";
// An earlier call is installing the same offer.
inline constexpr std::string_view kInProgress = "in-progress";
// Fetching or saving failed: the network, the update server, the disk.
inline constexpr std::string_view kDownload = "download";
// Unpacking, putting in place or starting the new version failed; the
// version the user had runs on.
inline constexpr std::string_view kInstall = "install";
// The updater cannot work at all: its settings, its libraries, a bad call.
inline constexpr std::string_view kInternal = "internal";

inline constexpr std::string_view kAll[] = {kSignature, kTooLarge, kNoLongerOffered, kInProgress,
                                            kDownload,  kInstall,  kInternal};

}  // namespace update_failure

inline platform::Error update_error(std::string_view code, std::string message) {
  return platform::Error{std::move(message), std::string(code)};
}

}  // namespace niral::plugins
