// Files the pages download (the daily report, say) go to the user's download
// folder, under a name of their own (download_path.h). The page that asked is
// told where its file went, or why it could not be saved.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

namespace niral::platform {

// The user's download folder (XDG), or the home folder where none is set.
std::filesystem::path download_folder();

// Handles every download of the context's webviews as above, and tells the
// page the shell event "download": {"path"} when it is saved, or
// {"code", "folder", "error"} when not: the cause (download_failure), the
// folder, and the English detail, which also goes to standard error.
void save_downloads(WebKitWebContext* context);

}  // namespace niral::platform
