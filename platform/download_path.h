// Where a download is saved: under a name of its own in the download folder,
// never over another file, never outside the folder, and short enough for
// the folder's file system. When it cannot be saved there, the error says why
// as a word the page turns into its own sentence (web/bridge/downloads.ts
// holds the same list).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace niral::platform {

namespace download_failure {

// The folder is there, but nothing may be written in it.
inline constexpr std::string_view kReadOnlyFolder = "read-only-folder";
// The folder is not there and cannot be made (a file in its place, say).
inline constexpr std::string_view kMissingFolder = "missing-folder";
// The folder's file system takes no file of that name, even shortened.
inline constexpr std::string_view kUnusableName = "unusable-name";
// Anything else: a full disk, the transfer itself.
inline constexpr std::string_view kFailed = "failed";

}  // namespace download_failure

// The longest file name most file systems take, in bytes.
inline constexpr std::size_t kLongestFileName = 255;

// `name` cut to at most `max_bytes` bytes: the end of its stem goes, its
// extension stays (unless it is too long to be one), and no character is cut
// in two. A name that fits is kept as it is.
std::string shortened_file_name(std::string_view name, std::size_t max_bytes = kLongestFileName);

// Creates an empty file under the first free name for `suggested` in
// `folder` (made first when missing), for the download to be written into:
// "informe.md", then "informe (1).md", "informe (2).md", … Only the last part
// of `suggested` counts, so a name can never point outside the folder; an
// empty or unusable name becomes "descarga", and a long one is shortened to
// what the folder's file system takes. The file is created anew, so no file
// that was there, or that another program makes meanwhile, is ever taken
// over. The error's code is one of download_failure.
Result<std::filesystem::path> reserve_download_path(const std::filesystem::path& folder,
                                                    std::string_view suggested);

}  // namespace niral::platform
