/*
 * Decides whether a server folder and everything under it may be trusted, returning a reason to
 * refuse or nothing. untrusted_tree_reason first looks for other users' links on the path as
 * given, resolves it, and requires every ancestor to be owned by this user or root and not
 * writable by others unless sticky. It then opens the folder and walks its tree through open
 * descriptors, judging each entry without following links.
 */
#include "shell/backend_trust.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "shell/unique_fd.h"

namespace niral::shell {
namespace fs = std::filesystem;

namespace {

// Deeper than any real tree: a deeper one is refused rather than walked.
constexpr int kDeepestFolder = 64;

// Trusted owners are the effective user and root (uid 0).
bool owner_is_trusted(const struct stat& info) {
  return info.st_uid == ::geteuid() || info.st_uid == 0;
}

bool others_may_write(const struct stat& info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

std::string not_ours(const fs::path& path) {
  return path.string() + " no es del usuario o otros pueden escribir en él";
}

// Compares whole components, so /srv/app2 is not inside /srv/app although its text starts with it;
// the root itself counts as inside.
bool is_inside(const fs::path& path, const fs::path& root) {
  const auto [root_end, path_end] =
      std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return root_end == root.end();
}

// The links on the way to `path` as given (before it is resolved).
std::optional<std::string> foreign_link_on_the_way(const fs::path& path) {
  // Each prefix is checked with lstat so a link is seen before it is followed; a prefix that does
  // not exist is passed over, not refused.
  fs::path prefix;
  for (const auto& part : fs::absolute(path)) {
    prefix /= part;
    struct stat info {};
    if (::lstat(prefix.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && !owner_is_trusted(info)) {
      return prefix.string() + " es un enlace de otro usuario";
    }
  }
  return std::nullopt;
}

std::optional<std::string> unsafe_ancestor(const fs::path& root) {
  for (fs::path folder = root.parent_path();; folder = folder.parent_path()) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return folder.string() + " no se puede leer";
    const bool sticky = (info.st_mode & S_ISVTX) != 0;
    // A sticky folder such as /tmp may be writable by all, since others cannot rename or remove
    // entries they do not own there.
    if (!owner_is_trusted(info) || (others_may_write(info) && !sticky)) return not_ours(folder);
    if (folder == folder.root_path()) return std::nullopt;
  }
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

class TreeWalk {
 public:
  explicit TreeWalk(fs::path root) : root_(std::move(root)) {}

  // `folder`: an open descriptor of `path`, already judged.
  std::optional<std::string> walk(UniqueFd folder, const fs::path& path, int depth) {
    if (depth > kDeepestFolder) return path.string() + " es demasiado profunda";
    std::unique_ptr<DIR, DirCloser> listing(::fdopendir(folder.get()));
    if (!listing) return path.string() + " no se puede leer";
    // Released only once fdopendir has succeeded, because closedir then closes it; on failure
    // UniqueFd still closes it.
    const int dir_fd = folder.release();
    while (const dirent* entry = ::readdir(listing.get())) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Only the top level's data and .git entries are skipped; deeper folders of those names are
      // judged.
      if (depth == 0 && (name == "data" || name == ".git")) continue;
      const fs::path entry_path = path / name;
      struct stat info {};
      if (::fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;  // gone while listed
        return entry_path.string() + " no se puede leer";
      }
      // A link is judged by its owner and by where its resolved target lands, and is never walked
      // into.
      if (S_ISLNK(info.st_mode)) {
        if (!owner_is_trusted(info)) return entry_path.string() + " es un enlace de otro usuario";
        std::error_code error;
        const fs::path target = fs::canonical(entry_path, error);
        if (error || !is_inside(target, root_)) {
          return entry_path.string() + " es un enlace que sale de la carpeta";
        }
        continue;
      }
      if (!owner_is_trusted(info) || others_may_write(info)) return not_ours(entry_path);
      if (!S_ISDIR(info.st_mode)) continue;
      UniqueFd child(
          ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!child.valid()) return entry_path.string() + " no se puede leer";
      // What was opened is what was judged: a folder swapped meanwhile is refused.
      struct stat opened {};
      // Inode and device must match what fstatat judged, so a folder replaced between the two
      // calls is refused.
      if (::fstat(child.get(), &opened) != 0 || opened.st_ino != info.st_ino ||
          opened.st_dev != info.st_dev) {
        return entry_path.string() + " cambió mientras se comprobaba";
      }
      if (auto reason = walk(std::move(child), entry_path, depth + 1)) return reason;
    }
    return std::nullopt;
  }

 private:
  fs::path root_;
};

}  // namespace

std::optional<std::string> untrusted_tree_reason(const fs::path& server_dir) {
  // Runs before canonical, which would resolve the links away.
  if (auto reason = foreign_link_on_the_way(server_dir)) return reason;
  std::error_code error;
  const fs::path root = fs::canonical(server_dir, error);
  if (error) return server_dir.string() + " no se puede resolver";
  if (auto reason = unsafe_ancestor(root)) return reason;
  UniqueFd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!folder.valid() || ::fstat(folder.get(), &info) != 0) {
    return root.string() + " no se puede leer";
  }
  if (!owner_is_trusted(info) || others_may_write(info)) return not_ours(server_dir);
  return TreeWalk(root).walk(std::move(folder), root, 0);
}

}  // namespace niral::shell
