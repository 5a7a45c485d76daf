// Files the pages download (the daily report, say) go to the user's download
// folder, under a name of their own: an existing file is never overwritten,
// the new one is numbered instead. The page that asked is told where its
// file went, or that it could not be saved.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string_view>

namespace niral::platform {

// The user's download folder (XDG), or the home folder where none is set.
std::filesystem::path download_folder();

// The first name for `suggested` that is free in `folder`: "informe.md",
// then "informe (1).md", "informe (2).md", … Only the last part of
// `suggested` is used, so a name can never point outside the folder; an
// empty or unusable name becomes "descarga".
std::filesystem::path free_download_path(const std::filesystem::path& folder,
                                         std::string_view suggested);

// Handles every download of the context's webviews as above, and tells the
// page the shell event "download": {"path"} when it is saved, {"error"} when not.
void save_downloads(WebKitWebContext* context);

}  // namespace niral::platform
