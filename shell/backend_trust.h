// Whether a development backend tree may be run: everything Node loads from
// it must be beyond the reach of other users, or another user could run code
// as this one (as root, even).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace niral::shell {

// Why the tree at `server_dir` must not be run, or nothing when it may:
// - each folder above it belongs to this user or root and nobody else may
//   write to it (unless it is sticky, like /tmp), so nothing in the path can
//   be swapped;
// - no link on the way to it belongs to another user;
// - the folder and everything in it (the "data" and ".git" folders aside:
//   Node loads nothing from them) belongs to this user or root and nobody
//   else may write to it;
// - every link in it belongs to this user or root and points inside it.
// The tree is walked by descriptors without following links, so an entry
// swapped for a link while it is walked is seen as the link.
std::optional<std::string> untrusted_tree_reason(const std::filesystem::path& server_dir);

}  // namespace niral::shell
