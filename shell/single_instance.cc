#include "shell/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "shell/unique_fd.h"

namespace niral::shell {
namespace {

constexpr const char* kRequest = "adelante\n";
constexpr const char* kAnswer = "hecho\n";
constexpr int kAnswerLimitMs = 5000;
constexpr auto kLockPoll = std::chrono::milliseconds(50);

// Only processes of this user may ask, and only one of ours may answer.
bool peer_is_this_user(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
         credentials.uid == ::getuid();
}

bool read_line_within(int fd, const char* expected, int limit_ms) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (got.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    if (::poll(&ready, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[64];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count <= 0) return false;
    got.append(buffer, static_cast<size_t>(count));
    if (got.size() > 64) return false;
  }
  return got == expected;
}

bool write_all(int fd, const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = ::send(fd, text, left, MSG_NOSIGNAL);
    if (written <= 0) return false;
    text += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

// Asks the holder to bring its window forward; true when it did.
bool holder_answered(const std::optional<LocalSocketAddress>& socket) {
  if (!socket) return false;
  UniqueFd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!client.valid() ||
      ::connect(client.get(), reinterpret_cast<const sockaddr*>(&socket->address),
                socket->length) != 0) {
    return false;
  }
  return peer_is_this_user(client.get()) && write_all(client.get(), kRequest) &&
         read_line_within(client.get(), kAnswer, kAnswerLimitMs);
}

}  // namespace

platform::Result<PrivateFolder> InstanceClaim::claim_folder(const char* xdg_runtime_dir,
                                                            const std::filesystem::path& data_dir) {
  // The runtime folder is only for this user by its definition, but it is
  // set from outside: one that others may write to could hold their folder.
  const auto is_private = [](const std::filesystem::path& folder) {
    struct stat info {};
    return folder.is_absolute() && ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  };
  if (xdg_runtime_dir != nullptr && is_private(xdg_runtime_dir)) {
    auto folder = PrivateFolder::open(xdg_runtime_dir, kClaimFolderInRuntime);
    if (folder) return folder;
  }
  // The data folder may be open to the user's group (umask 002): the claim
  // does not need it closed, only a folder of its own inside it.
  std::error_code ignored;
  std::filesystem::create_directories(data_dir, ignored);
  return PrivateFolder::open(data_dir, kClaimFolderInData);
}

std::string InstanceClaim::name_for(const std::filesystem::path& data_dir) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::weakly_canonical(data_dir, error);
  if (error) folder = data_dir.lexically_normal();
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, folder.c_str(), -1);
  std::string name = std::string("niral-") + std::string(digest, 32);
  g_free(digest);
  return name;
}

InstanceClaim::InstanceClaim(const std::filesystem::path& data_dir,
                             std::optional<PrivateFolder> folder, std::chrono::milliseconds wait)
    : folder_(std::move(folder)) {
  // Without a folder of the program's own there is no place others cannot
  // reach: the start runs on without the guard.
  outcome_ = ClaimOutcome::kClaimed;
  if (!folder_) return;
  const std::string name = name_for(data_dir);
  lock_name_ = name + ".lock";
  socket_name_ = name + ".sock";

  std::lock_guard lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // A holder that answers has brought its window forward. One that does not
  // is ending (or still starting): wait for its claim, and ask once more
  // before giving up.
  for (bool asked = false;; asked = true) {
    const Lock taken = take_lock();
    if (taken == Lock::kUnavailable) return;
    if (taken == Lock::kTaken) break;
    const bool last = std::chrono::steady_clock::now() >= deadline;
    if ((!asked || last) && holder_answered(folder_->socket_address(socket_name_))) {
      outcome_ = ClaimOutcome::kOtherAnswered;
      return;
    }
    if (last) {
      outcome_ = ClaimOutcome::kOtherSilent;
      return;
    }
    std::this_thread::sleep_for(kLockPoll);
  }
  listen_for_requests();
}

InstanceClaim::~InstanceClaim() { release(); }

InstanceClaim::Lock InstanceClaim::take_lock() {
  if (lock_ < 0) {
    UniqueFd file(::openat(folder_->fd(), lock_name_.c_str(),
                           O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    // Only a file of this user's: one placed while the folder was open to
    // others could be locked by them for good.
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid()) {
      return Lock::kUnavailable;
    }
    lock_ = file.release();
  }
  return ::flock(lock_, LOCK_EX | LOCK_NB) == 0 ? Lock::kTaken : Lock::kHeldElsewhere;
}

bool InstanceClaim::listen_for_requests() {
  const auto socket = folder_->socket_address(socket_name_);
  if (!socket) return false;
  // The claim is ours: a socket file left there is a dead holder's.
  ::unlinkat(folder_->fd(), socket_name_.c_str(), 0);
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener.valid() ||
      ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&socket->address), socket->length) !=
          0 ||
      ::listen(listener.get(), 8) != 0) {
    return false;
  }
  listener_ = listener.release();
  return true;
}

void InstanceClaim::serve(std::function<void()> on_request) {
  std::lock_guard lock(mutex_);
  if (listener_ < 0 || source_ != 0) return;
  on_request_ = std::move(on_request);
  source_ = g_unix_fd_add(listener_, G_IO_IN, &InstanceClaim::on_connection, this);
}

void InstanceClaim::stop_answering() {
  std::lock_guard lock(mutex_);
  if (source_ != 0) {
    g_source_remove(source_);
    source_ = 0;
  }
  if (listener_ >= 0) {
    ::close(listener_);
    listener_ = -1;
    ::unlinkat(folder_->fd(), socket_name_.c_str(), 0);
  }
}

void InstanceClaim::release() {
  stop_answering();
  std::lock_guard lock(mutex_);
  if (lock_ >= 0) {
    ::close(lock_);
    lock_ = -1;
  }
}

void InstanceClaim::claim_again() {
  std::lock_guard lock(mutex_);
  if (!folder_ || lock_ >= 0 || outcome_ != ClaimOutcome::kClaimed) return;
  if (take_lock() != Lock::kTaken) {
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
    return;
  }
  if (listen_for_requests() && on_request_) {
    source_ = g_unix_fd_add(listener_, G_IO_IN, &InstanceClaim::on_connection, this);
  }
}

gboolean InstanceClaim::on_connection(gint fd, GIOCondition, gpointer data) {
  auto& claim = *static_cast<InstanceClaim*>(data);
  UniqueFd client(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
  if (!client.valid()) return G_SOURCE_CONTINUE;
  // A short wait for the one request line; a silent caller is dropped.
  if (!peer_is_this_user(client.get()) || !read_line_within(client.get(), kRequest, 1000)) {
    return G_SOURCE_CONTINUE;
  }
  try {
    if (claim.on_request_) claim.on_request_();
  } catch (...) {
  }
  write_all(client.get(), kAnswer);
  return G_SOURCE_CONTINUE;
}

}  // namespace niral::shell
