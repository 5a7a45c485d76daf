#include "shell/single_instance.h"

#include <glib-unix.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <optional>
#include <thread>

#include "shell/unique_fd.h"

namespace niral::shell {
namespace {

constexpr const char* kRequest = "adelante\n";
constexpr const char* kAnswer = "hecho\n";
constexpr int kAnswerLimitMs = 5000;
constexpr int kClaimAttempts = 50;

// An abstract socket: no file to leave behind when a process dies, and the
// kernel frees the name with the last descriptor.
socklen_t address_of(const std::string& name, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const size_t length = std::min(name.size(), sizeof address.sun_path - 1);
  std::memcpy(address.sun_path + 1, name.data(), length);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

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

// Asks the holder to bring its window forward. Nothing: nobody listens any
// more (it was just ending), so the folder may be claimed again.
std::optional<ClaimOutcome> ask_holder(const sockaddr_un& address, socklen_t length) {
  UniqueFd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!client.valid()) return ClaimOutcome::kOtherSilent;
  if (::connect(client.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    if (errno == ECONNREFUSED || errno == ENOENT) return std::nullopt;
    return ClaimOutcome::kOtherSilent;
  }
  if (!peer_is_this_user(client.get()) || !write_all(client.get(), kRequest)) {
    return ClaimOutcome::kOtherSilent;
  }
  return read_line_within(client.get(), kAnswer, kAnswerLimitMs) ? ClaimOutcome::kOtherAnswered
                                                                 : ClaimOutcome::kOtherSilent;
}

}  // namespace

std::string InstanceClaim::socket_name(const std::filesystem::path& data_dir) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::weakly_canonical(data_dir, error);
  if (error) folder = data_dir.lexically_normal();
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, folder.c_str(), -1);
  std::string name = std::string("niral-instance-") + digest;
  g_free(digest);
  return name;
}

InstanceClaim::InstanceClaim(const std::filesystem::path& data_dir) {
  sockaddr_un address{};
  const socklen_t length = address_of(socket_name(data_dir), address);
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener.valid()) break;
    if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        ::listen(listener.get(), 8) == 0) {
      listener_ = listener.release();
      outcome_ = ClaimOutcome::kClaimed;
      return;
    }
    if (errno != EADDRINUSE) break;
    if (const auto answer = ask_holder(address, length)) {
      outcome_ = *answer;
      return;
    }
    // The holder was ending: try again once its name is free.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The folder cannot be claimed (no sockets here): run on without the guard.
  outcome_ = ClaimOutcome::kClaimed;
}

InstanceClaim::~InstanceClaim() { release(); }

void InstanceClaim::serve(std::function<void()> on_request) {
  std::lock_guard lock(mutex_);
  if (listener_ < 0 || source_ != 0) return;
  on_request_ = std::move(on_request);
  source_ = g_unix_fd_add(listener_, G_IO_IN, &InstanceClaim::on_connection, this);
}

void InstanceClaim::release() {
  std::lock_guard lock(mutex_);
  if (source_ != 0) {
    g_source_remove(source_);
    source_ = 0;
  }
  if (listener_ >= 0) {
    ::close(listener_);
    listener_ = -1;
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
