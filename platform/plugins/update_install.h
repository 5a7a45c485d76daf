// The Linux update artifact and its installation.
//
// An update is a gzip-compressed tar archive of the whole installation folder
// (the folder that holds the executable: the executable itself, the bundled
// backend under "server/" and whatever else ships beside them), with the
// folder's contents at the archive's top level. It is signed with minisign;
// the signature is checked before anything here runs.
//
// Installing unpacks the archive into a staging folder beside the
// installation (same file system), checks that it holds the executable, and
// then swaps the two folders in one atomic exchange. If the swap cannot be
// made, the installation is left as it was.
#pragma once

#include <filesystem>
#include <string>

#include "platform/result.h"

namespace niral::plugins {

// Unpacks `archive` into a new staging folder next to `install_dir` and checks
// that it holds an executable `executable_name`. Returns the staging folder;
// on failure nothing is left behind.
platform::Result<std::filesystem::path> unpack_update(const std::filesystem::path& archive,
                                                      const std::filesystem::path& install_dir,
                                                      const std::string& executable_name);

// Puts `staging` in place of `install_dir`. Returns where the previous
// installation now is (for the caller to delete); on failure the installation
// is unchanged and `staging` still holds the update.
platform::Result<std::filesystem::path> swap_installation(const std::filesystem::path& staging,
                                                          const std::filesystem::path& install_dir);

}  // namespace niral::plugins
