// A folder of the program's own, where no other user can create, replace or
// read anything: made with mode 0700 whatever the umask, opened without
// following a link, checked to be this user's, and from then on used only
// through its descriptor, so what was checked is what is used even if the
// path is renamed or replaced meanwhile.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "shell/unique_fd.h"

namespace niral::shell {

// An address for bind() or connect() on a local socket.
struct LocalSocketAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

class PrivateFolder {
 public:
  // Opens the folder `name` in `parent`, making it when it is missing. A
  // folder of this user's with looser permissions is tightened to 0700. The
  // error says why the folder cannot be used: a link, not a folder, another
  // user's, or a system error.
  static platform::Result<PrivateFolder> open(const std::filesystem::path& parent,
                                              std::string_view name);

  int fd() const { return fd_.get(); }
  const std::filesystem::path& path() const { return path_; }

  // The address of the socket `name` in this folder. A socket's path may
  // hold at most 107 bytes, which a deep folder exceeds; this one goes
  // through the folder's descriptor ("/proc/self/fd/N/name"), so its length
  // does not depend on the folder's. Unlike changing the working folder for
  // the call, it is safe while other threads run. The address holds while
  // this folder is open. Nothing for a name too long even so.
  std::optional<LocalSocketAddress> socket_address(std::string_view name) const;

 private:
  PrivateFolder(UniqueFd fd, std::filesystem::path path)
      : fd_(std::move(fd)), path_(std::move(path)) {}
  UniqueFd fd_;
  std::filesystem::path path_;
};

}  // namespace niral::shell
