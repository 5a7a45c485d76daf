/*
 * Makes or reuses the folder with mkdirat relative to a descriptor of its parent. It then reopens
 * it with O_NOFOLLOW and checks owner and mode through fstat and fchmod on that new descriptor, so
 * every check applies to the object the returned PrivateFolder keeps. Socket addresses are then
 * built from that descriptor's /proc/self/fd entry.
 */
#include "shell/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace niral::shell {
namespace fs = std::filesystem;

namespace {

constexpr mode_t kOwnerOnly = 0700;

platform::Error system_error(int error) {
  return platform::make_error(std::generic_category().message(error));
}

}  // namespace

platform::Result<PrivateFolder> PrivateFolder::open(const fs::path& parent, std::string_view name) {
  const std::string folder_name(name);
  // Refusing '/', '.' and '..' keeps the folder a direct child of parent; an empty name is refused
  // as well.
  if (folder_name.empty() || folder_name.find('/') != std::string::npos || folder_name == "." ||
      folder_name == "..") {
    return platform::make_error("el nombre de carpeta «" + folder_name + "» no es válido");
  }
  const UniqueFd parent_fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent_fd.valid()) return system_error(errno);
  // EEXIST is not an error here: an earlier folder, or anything else by that name, is judged by
  // the checks that follow.
  if (::mkdirat(parent_fd.get(), folder_name.c_str(), kOwnerOnly) != 0 && errno != EEXIST) {
    return system_error(errno);
  }
  UniqueFd folder(::openat(parent_fd.get(), folder_name.c_str(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) {
    if (errno == ELOOP) return platform::make_error("es un enlace simbólico");
    if (errno == ENOTDIR) return platform::make_error("no es una carpeta");
    return system_error(errno);
  }
  struct stat info {};
  if (::fstat(folder.get(), &info) != 0) return system_error(errno);
  if (info.st_uid != ::geteuid()) return platform::make_error("es de otro usuario");
  // The umask may have left a new folder without some of the owner's bits,
  // and an older one may be open to others: the mode is set, not trusted.
  if ((info.st_mode & 07777) != kOwnerOnly && ::fchmod(folder.get(), kOwnerOnly) != 0) {
    return system_error(errno);
  }
  return PrivateFolder(std::move(folder), parent / folder_name);
}

std::optional<LocalSocketAddress> PrivateFolder::socket_address(std::string_view name) const {
  const std::string path = "/proc/self/fd/" + std::to_string(fd_.get()) + "/" + std::string(name);
  LocalSocketAddress local;
  if (name.empty() || path.size() >= sizeof local.address.sun_path) return std::nullopt;
  local.address.sun_family = AF_UNIX;
  std::memcpy(local.address.sun_path, path.data(), path.size());
  // The length counts the terminating NUL, which the zeroed address already holds because the size
  // check left room for at least one more byte.
  local.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return local;
}

}  // namespace niral::shell
