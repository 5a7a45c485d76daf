/*
 * Answers whether anything accepts TCP connections on a loopback port. It starts a non-blocking
 * connect and waits for it with poll under one deadline. The socket is held by a UniqueFd, so
 * every return path closes it.
 */
#include "shell/backend_probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "shell/unique_fd.h"

namespace niral::shell {

bool probe_loopback_port(uint16_t port, std::chrono::milliseconds timeout) {
  // Non-blocking, so connect returns EINPROGRESS instead of blocking until the kernel's own
  // connect time-out.
  UniqueFd sock(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!sock.valid()) return false;

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(sock.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    return true;
  }
  if (errno != EINPROGRESS) return false;

  // One deadline for the whole wait, so interrupted polls do not extend it.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  pollfd waiting{.fd = sock.get(), .events = POLLOUT, .revents = 0};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A deadline already passed, including a zero or negative `timeout`, counts as nothing
    // listening.
    if (left.count() <= 0) return false;
    const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready > 0) break;
    if (ready == 0) return false;
    // Only EINTR retries. For example, a 300 ms wait interrupted after 200 ms polls again with
    // about 100 ms left.
    if (errno != EINTR) return false;
  }
  int error = 0;
  socklen_t length = sizeof error;
  // Writability only says the connect finished; SO_ERROR tells success apart from a refusal such
  // as ECONNREFUSED.
  if (::getsockopt(sock.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
  return error == 0;
}

}  // namespace niral::shell
